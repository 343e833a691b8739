#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>

class QPainter;
class QWidget;

namespace tuvi {

class Canvas;

// The kept rendering of a canvas for a widget that draws it: rendered again
// only after the canvas's scene changed, and only when drawn (so only while the
// drawing widget is visible). Canvases above MAX_PICTURE_PIXELS are rendered
// straight each time.
class CanvasPicture : public QObject {
    Q_OBJECT
  public:
    static constexpr int MAX_PICTURE_PIXELS = 1024 * 1024;

    // The viewer is repainted whenever the canvas changes.
    CanvasPicture(QWidget* viewer);
    void set_canvas(Canvas* canvas);
    Canvas* canvas() const { return mCanvas; }
    void invalidate();
    // Draws the whole canvas with its top-left corner at the painter's origin.
    void draw(QPainter* painter);
    // How many times the canvas was rendered.
    int renders() const { return mRenders; }

  private:
    QWidget* mViewer;
    QPointer<Canvas> mCanvas;
    QMetaObject::Connection mChanged;
    QPixmap mPicture;
    bool mValid = false;
    int mRenders = 0;
};

} // namespace tuvi
