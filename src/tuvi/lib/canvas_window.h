#pragma once

#include "input_dispatch.h"
#include "platform/node.h"

#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QWidget>
#include <optional>

namespace tuvi {

class Canvas;

// Shows a region of a canvas scaled to its size, upright or turned a quarter
// turn clockwise, and forwards touches to the canvas in canvas coordinates.
// Place it with set_frame; its widget geometry is the bounding box.
class CanvasWindow : public QWidget, public platform::Node, public CanvasInputReceiver {
    Q_OBJECT
  public:
    explicit CanvasWindow(QWidget* parent = nullptr);
    ~CanvasWindow() override;

    // Path of a canvas shown when the window becomes ready (relative to the
    // window or one of its ancestors).
    QString canvas_path;
    void ready() override;

    // No region: the whole canvas.
    void show_canvas(Canvas* canvas, std::optional<QRectF> region = std::nullopt);
    bool has_canvas() const { return mCanvas; }
    Canvas* get_canvas() const { return mCanvas; }
    std::optional<QRectF> region() const { return mRegion; }

    // origin: the window's top-left corner in parent coordinates (for a turned
    // window the top-right corner of its bounding box); size: unturned size.
    void set_frame(const QPointF& origin, const QSizeF& size, bool turned);
    QPointF origin() const { return mOrigin; }
    QSizeF window_size() const { return mSize; }
    bool turned() const { return mTurned; }

    // Maps a position of the view that holds the window into canvas pixels.
    QPointF map_to_canvas(const QPointF& view_pos) const;
    // The position brought into the window's unturned frame, in parent coordinates.
    QPointF unturn(const QPointF& view_pos) const;

    void _canvas_input(const platform::InputEvent& event) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void canvas_changed(const QList<QRectF>& rects);
    // Window frame coordinates (unturned, window size) to widget coordinates.
    QTransform frame_to_local() const;
    QRectF effective_region() const;

    QPointer<Canvas> mCanvas;
    std::optional<QRectF> mRegion;
    QPointF mOrigin;
    QSizeF mSize;
    bool mTurned = false;
    QMetaObject::Connection mChangedConn;
    QMetaObject::Connection mDestroyedConn;
};

} // namespace tuvi
