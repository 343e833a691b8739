#pragma once

#include "tuvi/lib/input_dispatch.h"
#include "tuvi/lib/widget_container_base.h"
#include "tuvi/lib/widget_contract.h"
#include "tuvi/lib/widget_view.h"

#include <QPointer>
#include <QWidget>

namespace tuvi {
class Canvas;
class CanvasPicture;
} // namespace tuvi

namespace widget_grid {

// Shows the picture of a container's widget canvas centred in the container and
// turned with the widget. Keys reach the widget through the grid's keyboard
// container only.
class ViewportSprite : public tuvi::WidgetView {
    Q_OBJECT
  public:
    explicit ViewportSprite(QWidget* parent);
    void set_canvas(tuvi::Canvas* canvas);
    // Canvas coordinates to the sprite's (= the container's) coordinates.
    void set_transform(const QTransform& t);
    QTransform transform() const { return mTransform; }
    tuvi::CanvasPicture* picture() const { return mPicture; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    tuvi::CanvasPicture* mPicture;
    QTransform mTransform;
};

// Turns the canvas input of a widget canvas into widget-frame input for the
// widget's objects that ask for it: touches and drags of the canvas's input
// group, in canvas (the widget's own) coordinates, go to the bridge's group.
class FrameInputBridge : public QObject,
                         public tuvi::CanvasInputReceiver,
                         public tuvi::FrameInputSource {
    Q_OBJECT
  public:
    explicit FrameInputBridge(tuvi::Canvas* canvas);
    ~FrameInputBridge() override;
    bool enable_widget_frame_input(QObject* obj) override;
    bool disable_widget_frame_input(QObject* obj) override;
    // "_widget_frame_input" followed by the bridge's instance id.
    QString input_group();

    void _canvas_input(const platform::InputEvent& event) override;
};

// One widget on a grid: the widget draws into a canvas of its own ("main_canvas",
// at least 20 by 20), which the container shows through "viewport_sprite"
// turned with the orientation. The canvas replaces the widget's "main_canvas"
// placeholder; a widget without one that is itself a QWidget becomes the
// canvas's content whole. The widget lies below "content".
class CanvasContainer : public tuvi::ContainerBase {
    Q_OBJECT
  public:
    static constexpr QSize MIN_CANVAS_SIZE{20, 20};

    explicit CanvasContainer(QWidget* parent = nullptr);
    ~CanvasContainer() override;

    // The widget's "main_canvas", or null while there is no widget.
    tuvi::Canvas* get_widget_canvas() const { return mCanvas; }
    ViewportSprite* viewport_sprite() const { return mSprite; }
    QWidget* content() const { return mContent; }
    // Made on first use; null without a widget canvas.
    FrameInputBridge* frame_input_bridge();

    bool has_view() const override { return mCanvas; }
    QSizeF view_size() const override;

  protected:
    bool accepts(QObject* widget) const override;
    void prepare_widget(QObject* widget) override;
    QStringList prefix_keys() const override;
    void place_widget(QObject* widget) override;
    void lay_out_view() override;

  private:
    QSize turned_size() const;

    QWidget* mContent;
    ViewportSprite* mSprite;
    QPointer<tuvi::Canvas> mCanvas;
    QPointer<FrameInputBridge> mBridge;
    bool mOwnContent = false;
};

// The container whose widget `obj` belongs to, or null.
CanvasContainer* container_above(const QObject* obj);

} // namespace widget_grid
