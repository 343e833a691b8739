#pragma once
// Runs the engine's test clock with the network's events (Qt's event loop)
// between its steps until a condition holds or the time is up, for tests whose
// peers are real sockets, processes or servers. Each returns pred() at the end.

#include "platform/engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <functional>

namespace tuvi_test {

// Runs after each step: fake peers that drain their sockets or announce themselves.
using AfterStep = std::function<void()>;

// The loop every pump shares: until pred() holds or out() says the time is up,
// the pending events, then step(), then after.
template <class Pred, class Out, class Step>
bool pump_loop(Pred&& pred, Out&& out, Step&& step, const AfterStep& after) {
    while (!pred() && !out()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        step();
        if (after)
            after();
    }
    return pred();
}

// Frames of `frame` seconds of the test clock, for at most max_seconds of it.
template <class Pred>
bool pump_test_clock(platform::Engine& engine, Pred&& pred, double frame, double max_seconds,
                     const AfterStep& after = {}) {
    const double end = engine.now() + max_seconds;
    return pump_loop(
        pred, [&] { return engine.now() >= end; }, [&] { engine.advance(frame); }, after);
}

// The test clock in step with real time, for peers that answer in real time, for
// at most max_seconds of real time. A step waits until min_step seconds have
// passed and moves the clock by at most max_step (the rest of the time is lost).
struct RealSteps {
    double min_step = 0;
    double max_step = 1e9;
};

template <class Pred>
bool pump_real_time(platform::Engine& engine, Pred&& pred, double max_seconds, RealSteps steps = {},
                    const AfterStep& after = {}) {
    QElapsedTimer real;
    real.start();
    qint64 last = 0;
    return pump_loop(
        pred, [&] { return real.nsecsElapsed() >= qint64(max_seconds * 1e9); },
        [&] {
            const qint64 now = real.nsecsElapsed();
            const double passed = double(now - last) / 1e9;
            if (passed < steps.min_step)
                return;
            engine.advance(std::min(passed, steps.max_step));
            last = now;
        },
        after);
}

// Single frames of the engine (1 / its target rate each), at most max_frames.
template <class Pred>
bool pump_frames(platform::Engine& engine, Pred&& pred, int max_frames,
                 const AfterStep& after = {}) {
    int frames = 0;
    return pump_loop(
        pred, [&] { return frames >= max_frames; },
        [&] {
            engine.step_frame();
            ++frames;
        },
        after);
}

// Exactly n frames, with the events between them.
inline void run_frames(platform::Engine& engine, int n, const AfterStep& after = {}) {
    pump_frames(
        engine, [] { return false; }, n, after);
}

} // namespace tuvi_test
