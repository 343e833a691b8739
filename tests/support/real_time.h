#pragma once
// Waiting for a real peer: the engine's clock follows real time, so the peer's
// answers and the timers on the engine's clock (a handshake limit) meet.

#include "platform/engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace tuvi_test {

// Runs events and advances the engine with real time until pred() holds or ms
// have passed; pred()'s last answer.
template <class P> bool pump_real_time(platform::Engine& engine, P pred, int ms) {
    QElapsedTimer t;
    t.start();
    qint64 last = 0;
    while (!pred() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = t.nsecsElapsed();
        engine.advance(double(now - last) / 1e9);
        last = now;
    }
    return pred();
}

} // namespace tuvi_test
