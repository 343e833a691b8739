#pragma once

#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace orvel_vnc {

// What a decided gesture asks of the remote pointer and the view.
struct GestureAction {
    enum Kind {
        MoveTo,  // the pointer to `pos` (a view position)
        MoveBy,  // the pointer by `delta` (view pixels, speed and acceleration applied)
        Press,   // `button` down (RFB numbering: 1 left, 2 middle, 3 right)
        Release, // `button` up
        Wheel,   // one click of `button` (4 up, 5 down, 6 left, 7 right)
        Zoom,    // the zoom times `factor`
        Pan,     // the view's content by `delta` view pixels
    };
    Kind kind;
    QPointF pos;
    QPointF delta;
    int button = 0;
    double factor = 1.0;

    // "M10,20", "D1.5,-2", "P1", "R1", "W4", "Z1.25", "V3,0": for logs and tests.
    QString text() const;
};
using GestureActions = std::vector<GestureAction>;

// Turns touch points and their times into pointer gestures, for the Direct and
// Touchpad touch modes. Pure logic: the caller feeds touches with times in
// seconds, calls tick() when deadline() has passed, and carries the actions
// out. Nothing is emitted until a gesture is decided; every button a gesture
// presses is released by its end or by cancel().
//
// Direct: the pointer goes where the finger is. Tap: left click; long press:
// right click; long press then drag: drag with the left button; a one-finger
// drag moves the pointer, or pans the view when it starts outside the pan
// region; two-finger tap: right click; three-finger tap: middle click.
// Touchpad: one finger moves the pointer relatively; tap: click (sent once no
// second tap can follow), tap then touch and drag: drag with the left button.
// Both: two-finger drag: wheel, a click per wheel_step pixels (natural
// direction: fingers down scroll up), turning at once when the fingers do;
// pinch: zoom, told from a drag by the change of the fingers' distance.
class TouchGestures {
  public:
    enum class Mode { Direct, Touchpad };
    struct Config {
        double slop = 8.0;           // view pixels a finger may wander and still tap
        double long_press = 0.5;     // seconds
        double double_tap = 0.25;    // Touchpad: seconds a tap waits for a second touch
        double wheel_step = 20.0;    // view pixels per wheel click
        double wheel_speed = 1.0;    // wheel clicks scale
        double pinch_threshold = 16; // distance change that makes two fingers a pinch
        double pointer_speed = 1.0;  // Touchpad
        double acceleration = 0.0;   // Touchpad: extra gain per 1000 px/s of finger speed
    };
    enum class State {
        Idle,
        Pending,  // fingers down, nothing decided
        LongHeld, // Direct: a long press, right click or drag still open
        Hover,    // Direct: the pointer follows one finger
        Pan,      // Direct: one finger pans the view
        Relative, // Touchpad: one finger moves the pointer
        Drag,     // the left button held
        Scroll,   // two fingers: the wheel
        Pinch,    // two fingers: the zoom
        Done,     // decided and over; fingers still down are ignored
        TapWait,  // Touchpad: a tap waits for a second touch
        TapAgain, // Touchpad: the second touch of a tap and a half
    };

    explicit TouchGestures(Mode mode = Mode::Direct) : mMode(mode) {}

    Mode mode() const { return mMode; }
    // Forgets any gesture (releasing its buttons: see cancel()).
    GestureActions set_mode(Mode mode);
    const Config& config() const { return mConfig; }
    void set_config(const Config& config) { mConfig = config; }
    // Direct: a one-finger drag starting outside this rectangle pans the view;
    // an empty one: no drag pans.
    void set_pan_region(const QRectF& inner) { mPanRegion = inner; }

    GestureActions down(int id, const QPointF& pos, double t);
    GestureActions move(int id, const QPointF& pos, double t);
    GestureActions up(int id, const QPointF& pos, double t);
    // Timers: call once deadline() has passed.
    GestureActions tick(double t);
    std::optional<double> deadline() const;
    // Ends the gesture at once: the releases of the buttons it holds, and the
    // click a waiting tap owed is dropped.
    GestureActions cancel();

    State state() const { return mState; }
    bool idle() const { return mState == State::Idle; }

  private:
    struct Finger {
        QPointF start;
        QPointF last;
    };
    void reset();
    void timers(double t, GestureActions& out);
    void click(int button, GestureActions& out, std::optional<QPointF> at);
    void decide_one(const QPointF& pos, double t, GestureActions& out);
    void decide_two(GestureActions& out);
    void scroll_to(const QPointF& centroid, GestureActions& out);
    void relative(const QPointF& delta, double dt, GestureActions& out);
    QPointF centroid(bool start) const;
    double spread(bool start) const;

    Mode mMode;
    Config mConfig;
    QRectF mPanRegion;
    State mState = State::Idle;
    QMap<int, Finger> mFingers;
    QList<int> mPair; // the first two fingers, for scroll, pinch and taps
    QPointF mPairStart[2];
    int mMaxFingers = 0;
    double mStart = 0;    // time of the first touch
    double mLastTime = 0; // of the last move
    double mTapEnd = 0;   // Touchpad: when the waiting tap ended
    QPointF mLastCentroid;
    double mLastSpread = 0;
    QPointF mWheel;     // pixels towards the next click, per axis
    bool mHeld = false; // the left button down
};

} // namespace orvel_vnc
