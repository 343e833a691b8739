#pragma once

#include "data_router/port_handle.h"
#include "platform/node.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <vector>

class QWidget;
class QWindow;

namespace pointer_io_ports {

// Publishes the mouse pointer of the top-level view below "tuvi/pointer": its
// position, its speed (zero again at the end of the frame of a motion), sixteen
// buttons and whether it is captured; the input "captured" captures it (hidden,
// held in the view, moving by relative motion; where the platform cannot hold it,
// as on Wayland, only hidden, and the log says so).
class PointerIoPorts : public QObject, public platform::Node {
    Q_OBJECT
  public:
    static constexpr int PORT_POS = 0;
    static constexpr int PORT_SPEED = 1;
    static constexpr int PORT_BUTTON = 2;
    static constexpr int PORT_CAPTURED = 3;
    static constexpr int NUM_BUTTONS = 16;

    PointerIoPorts();
    ~PointerIoPorts() override;

    void ready() override;
    void ending() override;

    // What the platform reports, in pixels of the top-level view.
    void mouse_motion(const QPointF& position, const QPointF& speed);
    // Buttons above 16 are ignored.
    void mouse_button(int button_index, bool pressed);
    void set_captured(bool on);

    bool captured() const { return mCaptured; }
    QPointF position() const { return mPosition; }
    QPointF speed() const { return mSpeed; }
    // Where a captured pointer is held (the middle of the view, in its pixels).
    QPointF hold_point() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void add_ports();
    void watch_view();
    void reset_speed();
    void put_speed(const QPointF& speed);
    void apply_capture();

    std::vector<data_router::PortHandle> mPorts; // output ports, then the input
    data_router::OutputPort* mPosX = nullptr;
    data_router::OutputPort* mPosY = nullptr;
    data_router::OutputPort* mPosXY = nullptr;
    data_router::OutputPort* mSpeedX = nullptr;
    data_router::OutputPort* mSpeedY = nullptr;
    data_router::OutputPort* mSpeedXY = nullptr;
    data_router::OutputPort* mButtons[NUM_BUTTONS] = {};
    data_router::OutputPort* mCapturedOut = nullptr;
    data_router::InputPort* mCapturedIn = nullptr;

    QPointF mPosition;
    QPointF mSpeed;
    bool mResetPending = false;
    bool mCaptured = false;
    bool mHaveLastPos = false;
    bool mCaptureNoticeGiven = false;
    bool mPointerHeld = true; // a captured pointer is put back in the middle
    QPointF mLastPlatformPos;
    QPointer<QWidget> mView;
    QPointer<QWindow> mWindow;
};

} // namespace pointer_io_ports
