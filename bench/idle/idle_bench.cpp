// Idle cost of the application: CPU seconds per wall second over 10 s with no
// task open and with the logger open, and the time from process start to the
// first painted frame. Starts the application, which scans the LAN: run this
// only inside a private network namespace.
#include "bench_args.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

double cpu_seconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // Fields after the command name, which is in parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

void run(const QString& label, const QByteArray& spawn, double seconds) {
    QTemporaryDir data;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TUVI_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    if (!spawn.isEmpty())
        env.insert(QStringLiteral("TUVI_DEBUG_SPAWN"), QString::fromLatin1(spawn));
    app.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    app.start(QStringLiteral(TUVI_APP_PATH), {QStringLiteral("--data-dir"), data.path()});
    if (!app.waitForStarted(5000)) {
        std::printf("%s: could not start %s\n", qPrintable(label), TUVI_APP_PATH);
        return;
    }
    // The marker comes on standard error: wait on that channel, so the time is
    // taken when it arrives rather than at the next poll step.
    app.setReadChannel(QProcess::StandardError);
    QByteArray err;
    double first_paint_ms = -1;
    while (clock.elapsed() < 15000 && app.state() == QProcess::Running) {
        app.waitForReadyRead(int(std::max<qint64>(1, 15000 - clock.elapsed())));
        err += app.readAllStandardError();
        if (err.contains("first_paint")) {
            first_paint_ms = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    QThread::msleep(1500); // let start-up work settle
    app.readAllStandardError();
    const double cpu0 = cpu_seconds(app.processId());
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(qint64(seconds * 1000));
    const double cpu1 = cpu_seconds(app.processId());
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    std::printf("%-12s first_paint_ms=%.1f idle_cpu_s_per_s=%.5f (%.3f CPU s over %.1f s)\n", qPrintable(label),
                first_paint_ms, (cpu1 - cpu0) / elapsed, cpu1 - cpu0, elapsed);
    std::fflush(stdout);
    app.terminate();
    if (!app.waitForFinished(3000))
        app.kill();
    app.waitForFinished(2000);
}

} // namespace

int main(int argc, char** argv) {
    std::string seconds_text = "10";
    if (auto rc = bench::parse_args(argc, argv,
                                    "Idle CPU of the application with no task and with the logger open, "
                                    "and its time to the first painted frame.\nRun it inside a private "
                                    "network namespace.",
                                    {{"seconds", "S", "idle time measured per case", &seconds_text}}))
        return *rc;
    const auto seconds_value = bench::number(argv[0], "seconds", seconds_text, 0.1, 3600);
    if (!seconds_value)
        return 2;
    const double seconds = *seconds_value;
    QCoreApplication qapp(argc, argv);
    run(QStringLiteral("no_task"), {}, seconds);
    run(QStringLiteral("logger_open"), "logger", seconds);
    return 0;
}
