#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QElapsedTimer>
#include <functional>
#include <vector>

namespace platform {

class Timer;

// The frame loop. One per process: a target frame rate, a per-frame step with its
// delta, a fixed step at 60 per second, named timers, and an end-of-frame queue for
// deferred calls and objects destroyed "at the end of the frame".
//
// With the real clock the loop sleeps while nothing is due: it only wakes for
// frames while someone listens to `frame`/`fixed_step`, for due timers and for
// deferred work. With the test clock nothing runs until a test calls `advance`.
class Engine : public QObject {
    Q_OBJECT
public:
    enum class ClockKind { Real, Test };
    static constexpr double FIXED_STEP = 1.0 / 60.0;

    explicit Engine(ClockKind clock = ClockKind::Real, QObject* parent = nullptr);
    ~Engine() override;

    // The engine of this process (the most recently made one).
    static Engine* instance();

    int target_fps() const { return mTargetFps; }
    void set_target_fps(int fps);

    // Seconds since the engine was made, on its clock.
    double now() const;
    bool in_frame() const { return mInFrame; }
    quint64 frame_count() const { return mFrameCount; }

    // Runs fn at the end of the current frame (or of the next one when called
    // outside a frame).
    void defer(std::function<void()> fn);
    // Destroys obj at the end of the current frame unless it is gone by then.
    void free_later(QObject* obj);

    // Test clock only: moves time forward by `seconds`, running every frame,
    // fixed step and timer that falls due on the way, in time order.
    void advance(double seconds);
    // Test clock only: runs exactly one frame of 1/target_fps seconds.
    void step_frame();
    // Runs the end-of-frame queue now (tests; real loop calls it after each frame).
    void flush_end_of_frame();

signals:
    void frame(double delta);
    void fixed_step(double delta);
    void target_fps_changed(int fps);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    friend class Timer;
    void add_timer(Timer* t);
    void remove_timer(Timer* t);
    void timers_changed();
    void run_frame(double at);
    void run_due_timers(double upto);
    bool wants_frames() const;
    void schedule_wake();
    void on_wake();
    double next_timer_due() const;

    ClockKind mClock;
    int mTargetFps = 30;
    QElapsedTimer mElapsed;
    double mTestNow = 0.0;
    double mLastFrame = 0.0;
    double mFixedAccumulator = 0.0;
    quint64 mFrameCount = 0;
    bool mInFrame = false;
    bool mFlushing = false;
    std::vector<std::function<void()>> mDeferred;
    std::vector<QPointer<QObject>> mFreeLater;
    std::vector<Timer*> mTimers;
    QTimer mWake;
};

// A one-shot or repeating timer on the engine's clock, so tests step it instead of
// sleeping. Fires `timeout` from within a frame.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    Timer(double wait_time, bool one_shot, QObject* parent = nullptr);
    ~Timer() override;

    void set_wait_time(double seconds) { mWaitTime = seconds; }
    double wait_time() const { return mWaitTime; }
    void set_one_shot(bool one_shot) { mOneShot = one_shot; }
    bool one_shot() const { return mOneShot; }

    // Starts (or restarts) the countdown; a positive argument replaces wait_time.
    void start(double seconds = -1.0);
    void stop();
    bool is_stopped() const { return !mActive; }
    double time_left() const;

signals:
    void timeout();

private:
    friend class Engine;
    QPointer<Engine> mEngine;
    double mWaitTime = 1.0;
    bool mOneShot = false;
    bool mActive = false;
    double mDue = 0.0;
};

} // namespace platform
