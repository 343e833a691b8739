#pragma once

#include "platform/input_event.h"

#include "widget_contract.h"
#include "widget_view.h"
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QTransform>
#include <optional>

namespace tuvi {

class Canvas;
class CanvasPicture;

// Calls _widget_frame_input of every member of a widget-frame input group, in
// reverse tree order. False when `guard` was destroyed meanwhile.
bool deliver_widget_frame_input(const QString& group, const platform::InputEvent& event,
                                const QObject* guard);

// The parent of a widget in a container: it shows the widget turned by the
// container's orientation and turns the panel's touches into widget-frame input
// in the widget's own coordinates. A widget that is a QWidget is the content of
// the frame's own off-screen canvas ("frame_canvas"), which the frame draws
// turned; finger 0 also works the widget's controls, as on any canvas.
class WidgetFrame : public WidgetView, public FrameInputSource {
    Q_OBJECT
  public:
    static constexpr int NUM_INPUTS = 8;

    explicit WidgetFrame(QWidget* parent = nullptr);
    ~WidgetFrame() override;

    // Holds the widget (not yet readied). A null widget is ignored.
    void set_widget(QObject* widget);
    QObject* widget() const { return mWidget; }
    Canvas* frame_canvas() const { return mCanvas; }

    // Covers a container of `size` with the widget turned clockwise by
    // orientation * 90 degrees.
    void lay_out(const QSizeF& container_size, int orientation);
    QSizeF frame_size() const { return mFrameSize; }
    int orientation() const { return mOrientation; }
    // Frame coordinates to the container's (= this widget's) coordinates.
    QTransform frame_to_container() const;

    // A null position or down state keeps the slot's old one.
    void update_input(int slot, std::optional<QPointF> position, std::optional<bool> down);
    QPointF get_input_fpos(int slot) const;
    bool get_input_down(int slot) const;
    int get_next_input_event_id() { return ++mNextEventId; }

    // Only for objects below the frame; true when the object joined the group.
    bool enable_widget_frame_input(QObject* obj) override;
    bool disable_widget_frame_input(QObject* obj) override;
    // "_widget_frame_input" followed by the frame's instance id.
    QString input_group();

    // True when `ancestor` lies above obj (canvas contents sit below their canvas).
    static bool is_below(const QObject* obj, const QObject* ancestor);
    // The nearest frame above obj, or null.
    static WidgetFrame* frame_above(const QObject* obj);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    struct Slot {
        QPointF fpos;
        bool down = false;
    };
    void forward_key(QKeyEvent* event);

    Canvas* mCanvas;
    QPointer<QObject> mWidget;
    QSizeF mFrameSize;
    int mOrientation = 0;

    Slot mSlots[NUM_INPUTS];
    // The widget's last rendering, redrawn only when its scene changed.
    CanvasPicture* mPicture;
    int mNextEventId = 0;
};

} // namespace tuvi
