#include "engine.h"

#include <QMetaMethod>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {
Engine* gEngine = nullptr;
constexpr int MAX_FIXED_STEPS_PER_FRAME = 8;
// Frame times are sums of 1/fps; a timer due on a frame must not miss it by rounding.
constexpr double TIME_EPSILON = 1e-9;
} // namespace

Engine::Engine(ClockKind clock, QObject* parent) : QObject(parent), mClock(clock) {
    setObjectName(QStringLiteral("engine"));
    gEngine = this;
    mElapsed.start();
    mWake.setSingleShot(true);
    mWake.setTimerType(Qt::PreciseTimer);
    connect(&mWake, &QTimer::timeout, this, &Engine::on_wake);
}

Engine::~Engine() {
    for (Timer* t : mTimers)
        t->mEngine = nullptr;
    if (gEngine == this)
        gEngine = nullptr;
}

Engine* Engine::instance() { return gEngine; }

void Engine::set_target_fps(int fps) {
    fps = std::max(1, fps);
    if (fps == mTargetFps)
        return;
    mTargetFps = fps;
    emit target_fps_changed(fps);
    schedule_wake();
}

double Engine::now() const {
    if (mClock == ClockKind::Test)
        return mTestNow;
    return double(mElapsed.nsecsElapsed()) / 1e9;
}

void Engine::defer(std::function<void()> fn) {
    mDeferred.push_back(std::move(fn));
    schedule_wake();
}

void Engine::free_later(QObject* obj) {
    if (!obj)
        return;
    mFreeLater.emplace_back(obj);
    schedule_wake();
}

void Engine::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&Engine::frame) ||
        signal == QMetaMethod::fromSignal(&Engine::fixed_step))
        schedule_wake();
}

bool Engine::wants_frames() const {
    return isSignalConnected(QMetaMethod::fromSignal(&Engine::frame)) ||
           isSignalConnected(QMetaMethod::fromSignal(&Engine::fixed_step));
}

void Engine::add_timer(Timer* t) {
    if (std::find(mTimers.begin(), mTimers.end(), t) == mTimers.end())
        mTimers.push_back(t);
    schedule_wake();
}

void Engine::remove_timer(Timer* t) {
    mTimers.erase(std::remove(mTimers.begin(), mTimers.end(), t), mTimers.end());
}

double Engine::next_timer_due() const {
    double due = INFINITY;
    for (const Timer* t : mTimers)
        if (t->mActive)
            due = std::min(due, t->mDue);
    return due;
}

void Engine::run_due_timers(double upto) {
    // Fire in due order. Each round takes the timers due now, sorted once; a timer
    // restarted from a handler fires again only when its new due time also falls
    // within this frame, in a later round.
    for (int round = 0; round < 64; ++round) {
        std::vector<QPointer<Timer>> due;
        for (Timer* t : mTimers)
            if (t->mActive && t->mDue <= upto + TIME_EPSILON)
                due.emplace_back(t);
        if (due.empty())
            return;
        std::stable_sort(due.begin(), due.end(),
                         [](const QPointer<Timer>& a, const QPointer<Timer>& b) { return a->mDue < b->mDue; });
        for (const QPointer<Timer>& t : due) {
            // Earlier handlers may have stopped, restarted or destroyed it.
            if (!t || !t->mActive || t->mDue > upto + TIME_EPSILON)
                continue;
            if (t->mOneShot) {
                t->mActive = false;
            } else {
                // Repeating timers keep their phase; missed periods are not replayed.
                const double period = std::max(t->mWaitTime, 1e-6);
                t->mDue += period;
                if (t->mDue <= upto + TIME_EPSILON)
                    t->mDue += (std::floor((upto + TIME_EPSILON - t->mDue) / period) + 1) * period;
            }
            emit t->timeout();
        }
    }
}

void Engine::run_frame(double at) {
    mInFrame = true;
    const double delta = std::max(0.0, at - mLastFrame);
    mLastFrame = at;
    ++mFrameCount;

    mFixedAccumulator += delta;
    int steps = 0;
    while (mFixedAccumulator + TIME_EPSILON >= FIXED_STEP) {
        mFixedAccumulator -= FIXED_STEP;
        if (steps++ < MAX_FIXED_STEPS_PER_FRAME)
            emit fixed_step(FIXED_STEP);
    }
    if (mFixedAccumulator < 0)
        mFixedAccumulator = 0;

    run_due_timers(at);
    emit frame(delta);
    flush_end_of_frame();
    mInFrame = false;
}

void Engine::flush_end_of_frame() {
    if (mFlushing)
        return;
    mFlushing = true;
    // Work queued by deferred calls runs in this same flush, bounded so a call that
    // always re-queues itself cannot hang the loop.
    for (int round = 0; round < 64 && (!mDeferred.empty() || !mFreeLater.empty()); ++round) {
        auto calls = std::move(mDeferred);
        mDeferred.clear();
        for (auto& fn : calls)
            if (fn)
                fn();
        auto doomed = std::move(mFreeLater);
        mFreeLater.clear();
        for (auto& p : doomed)
            delete p.data();
    }
    mFlushing = false;
}

void Engine::advance(double seconds) {
    Q_ASSERT(mClock == ClockKind::Test);
    const double end = mTestNow + std::max(0.0, seconds);
    while (true) {
        const double next_frame = mLastFrame + 1.0 / mTargetFps;
        if (next_frame > end + 1e-9)
            break;
        mTestNow = next_frame;
        run_frame(next_frame);
    }
    mTestNow = end;
}

void Engine::step_frame() {
    Q_ASSERT(mClock == ClockKind::Test);
    mTestNow = mLastFrame + 1.0 / mTargetFps;
    run_frame(mTestNow);
}

void Engine::schedule_wake() {
    if (mClock == ClockKind::Test || mInFrame)
        return;
    const double t = now();
    double due = INFINITY;
    if (!mDeferred.empty() || !mFreeLater.empty())
        due = t;
    if (wants_frames())
        due = std::min(due, mLastFrame + 1.0 / mTargetFps);
    due = std::min(due, next_timer_due());
    if (std::isinf(due)) {
        mWake.stop();
        return;
    }
    const int ms = std::max(0, int(std::ceil((due - t) * 1000.0)));
    if (mWake.isActive() && mWake.remainingTime() <= ms)
        return;
    mWake.start(ms);
}

void Engine::on_wake() {
    const double t = now();
    const bool frame_due = wants_frames() && t + 0.0005 >= mLastFrame + 1.0 / mTargetFps;
    if (frame_due || (!wants_frames() && next_timer_due() <= t)) {
        // A long sleep is not a long frame: keep fixed steps from bursting.
        if (t - mLastFrame > 0.25) {
            mLastFrame = t - 1.0 / mTargetFps;
            mFixedAccumulator = 0;
        }
        run_frame(t);
    } else {
        // Between frames only the timers that fell due and the deferred work run,
        // so the frame rate stays at its target.
        mInFrame = true;
        run_due_timers(t);
        flush_end_of_frame();
        mInFrame = false;
    }
    schedule_wake();
}

void Engine::timers_changed() { schedule_wake(); }

Timer::Timer(QObject* parent) : QObject(parent) {}

Timer::Timer(double wait_time, bool one_shot, QObject* parent)
    : QObject(parent), mWaitTime(wait_time), mOneShot(one_shot) {}

Timer::~Timer() {
    if (mEngine)
        mEngine->remove_timer(this);
}

void Timer::start(double seconds) {
    if (seconds > 0)
        mWaitTime = seconds;
    Engine* e = Engine::instance();
    if (!e)
        return;
    if (mEngine && mEngine != e)
        mEngine->remove_timer(this);
    mEngine = e;
    mActive = true;
    mDue = e->now() + mWaitTime;
    e->add_timer(this);
}

void Timer::stop() {
    mActive = false;
    if (mEngine)
        mEngine->timers_changed();
}

double Timer::time_left() const {
    if (!mActive || !mEngine)
        return 0.0;
    return std::max(0.0, mDue - mEngine->now());
}

} // namespace platform
