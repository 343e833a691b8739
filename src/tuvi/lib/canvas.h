#pragma once

#include "input_dispatch.h"
#include "platform/node.h"

#include <QGraphicsScene>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <optional>

class QGraphicsProxyWidget;

namespace tuvi {

class CanvasWindow;

// An off-screen view of its own size holding one content widget.
//
// Usage by a module:
//   auto* canvas = new tuvi::Canvas(this);          // QObject child of the module
//   canvas->setObjectName("canvas");
//   canvas->set_content(form);                      // takes ownership, form fills it
//   canvas->set_min_size({320, 240});               // optional
//   canvas->set_resizable(false);                   // optional: keep the size, wm scales
//   mTask.set_canvas(canvas);                       // a tuvi::TaskHandle member
//   mTask.add();
//   connect(canvas, &Canvas::display, ...);         // shown in some window
//   connect(canvas, &Canvas::conceal, ...);         // no longer shown anywhere
//
// Input: windows call update_input for touches 0..7; input 0 is also fed to the
// content's controls as a left mouse button. Touch events go to the canvas's
// input group ("_canvas_input" + instance id); objects inside the content join it
// with tuvi::enable_canvas_input and implement CanvasInputReceiver. Objects that
// want the raw events fed to the GUI connect to gui_input.
// Ended with platform::end(): it leaves its windows at once and is freed at the
// end of the frame, so a control of its own may end it.
class Canvas : public QGraphicsScene, public InputView, public platform::Node {
    Q_OBJECT
  public:
    static constexpr int NUM_INPUTS = 8;

    explicit Canvas(QObject* parent = nullptr);
    ~Canvas() override;

    // The canvas owns the content; it is resized with the canvas and gets the
    // canvas theme. With no size set yet the canvas takes the content's size.
    void set_content(QWidget* content);
    QWidget* content() const { return mContent; }

    QSize size() const { return mSize; }
    // The set minimum raised to the content's own minimum (its layout's), so the
    // content is never laid out wider or taller than the canvas.
    QSize min_size() const;
    void set_min_size(const QSize& size) { mMinSize = size; }
    bool resizable() const { return mResizable; }
    void set_resizable(bool resizable) { mResizable = resizable; }
    // Nothing when not resizable; each dimension at least the minimum size.
    void resize(const QSize& size);
    // Sets the size regardless of resizable (for the owner of a fixed canvas).
    void set_size(const QSize& size);

    bool debug = false;

    // Index 0..7; others are ignored. No position / no down: keep the stored one.
    void update_input(int index, std::optional<QPointF> position, std::optional<bool> down);
    void send_key_event(platform::InputEvent event);
    // A wheel turn at a canvas position, to the control under it (not to the
    // input group). True when a control took it.
    bool send_wheel_event(const QPointF& position, const QPoint& angle_delta,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QPointF get_input_fpos(int index) const;
    bool get_input_down(int index) const;

    void add_display(CanvasWindow* window);
    void remove_display(CanvasWindow* window);
    QList<CanvasWindow*> displays() const;

    // InputView
    int get_next_input_event_id() override { return ++mNextInputEventId; }
    bool is_displayed() const override;
    void feed_gui_event(const platform::InputEvent& event) override;
    QObject* view_object() override { return this; }

    // Node: the windows that show the canvas show nothing.
    void ending() override;

    // Renders whenever visible (true) or not at all (false); set by windows.
    void set_rendering(bool on);
    bool rendering() const { return mRendering; }

  signals:
    void display();
    void conceal();
    // Every event fed to the canvas's own GUI (mouse emulation, keys, clicks).
    void gui_input(const platform::InputEvent& event);

  private:
    struct Input {
        QPointF position;
        bool down = false;
    };
    void feed_mouse(const platform::InputEvent& event);
    void feed_key(const platform::InputEvent& event);
    void leave_displays();

    QPointer<QWidget> mContent;
    QGraphicsProxyWidget* mProxy = nullptr;
    QSize mSize;
    QSize mMinSize{0, 0};
    bool mResizable = true;
    bool mRendering = false;
    Input mInputs[NUM_INPUTS];
    int mNextInputEventId = 0;
    QList<QPointer<CanvasWindow>> mDisplays;
    QPointer<QWidget> mMouseTarget;
};

} // namespace tuvi
