#pragma once
// Waiting in benchmarks on the event loop, which sleeps until a socket or timer
// wakes it (a loop of processEvents(WaitForMoreEvents, ms) returns at once when
// nothing is pending and would spin a core instead).

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>

namespace bench {

// Runs the event loop until done() holds or timeout_ms pass; done() at the end.
inline bool run_until(const std::function<bool()>& done, int timeout_ms) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return done();
}

// Runs the event loop for ms milliseconds.
inline void run_for(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace bench
