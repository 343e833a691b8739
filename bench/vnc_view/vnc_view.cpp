// What the framebuffer viewer costs on top of the connection, offscreen: a
// synthetic server on loopback streams 1920x1080 Raw updates (the whole
// desktop, or one 64x64 rectangle at its centre); for each zoom the same run
// measures the connection alone and the connection with a shown 1280x720
// viewer: updates per second, frames painted per second (the viewer repaints
// once a frame), main-thread CPU per update and the time spent painting a
// frame. Then, in each touch mode, the time from the touch event that decides
// a tap or moves a dragging finger to its PointerEvent on the wire, in
// microseconds and in frames of the engine.
//   vnc_view [--seconds S] [--rounds N]
// S seconds per measurement (default 2), split over N rounds (default 4) that
// alternate the connection alone and with the viewer, so drift hits both alike.
#include "bench_args.h"
#include "orvel_vnc/connection.h"
#include "orvel_vnc/fb_viewer.h"
#include "platform/engine.h"
#include "rfb_bench_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using orvel_vnc::Connection;
using orvel_vnc::FbViewer;

namespace {
constexpr int VIEW_W = 1280, VIEW_H = 720;

double thread_cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void put16(QByteArray& b, int v) {
    b.append(char(v >> 8)).append(char(v));
}

// One update of one Raw rectangle.
QByteArray rect_update(int x, int y, int w, int h) {
    QByteArray b;
    b.append('\0').append('\0');
    put16(b, 1);
    put16(b, x);
    put16(b, y);
    put16(b, w);
    put16(b, h);
    b.append(QByteArray(4, '\0'));
    const qint64 at = b.size();
    b.resize(at + qint64(w) * h * 4);
    for (qint64 i = at; i < b.size(); ++i)
        b[i] = char((i * 13) & 0xff);
    return b;
}

// The viewer with the time spent in its paint events.
class TimedViewer : public FbViewer {
  public:
    double paint_ms = 0;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QElapsedTimer t;
        t.start();
        FbViewer::paintEvent(event);
        paint_ms += t.nsecsElapsed() / 1e6;
    }
};

struct Run {
    double updates_per_s = 0;
    double paints_per_s = 0;
    double cpu_ms_per_update = 0;
    double paint_ms_per_frame = 0; // inside the paint events
};

// Updates (after the first) and paints within `seconds`, with or without a viewer.
Run measure(RfbBenchServer& server, const QByteArray& update, double zoom, bool viewer,
            double seconds) {
    server.set_update(update);
    Connection c;
    std::unique_ptr<TimedViewer> v;
    if (viewer) {
        v = std::make_unique<TimedViewer>();
        v->resize(VIEW_W, VIEW_H);
        v->initialize(&c);
        v->set_zoom(zoom);
        v->show();
    }
    qint64 updates = 0;
    int paints_at_start = 0;
    double cpu_at_start = 0, paint_ms_at_start = 0;
    QElapsedTimer t;
    QEventLoop loop;
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&c, &Connection::desktop_fb_changed, [&] {
        if (updates++ == 0) {
            t.start();
            paints_at_start = v ? v->paint_count() : 0;
            paint_ms_at_start = v ? v->paint_ms : 0;
            cpu_at_start = thread_cpu_ms();
            stop.start(int(seconds * 1000));
        }
    });
    QObject::connect(&c, &Connection::connection_state_changed, [&](int s) {
        if (s == Connection::CS_ERROR)
            loop.quit();
    });
    QTimer::singleShot(int(seconds * 1000) + 10000, &loop, &QEventLoop::quit);
    if (!c.connect_to_server(QStringLiteral("127.0.0.1"), server.port()))
        return {};
    loop.exec();
    if (updates < 2)
        return {};
    const double s = t.nsecsElapsed() / 1e9;
    const double cpu = thread_cpu_ms() - cpu_at_start;
    const double n = double(updates - 1);
    const double paints = v ? double(v->paint_count() - paints_at_start) : 0.0;
    const double paint_ms = v ? v->paint_ms - paint_ms_at_start : 0.0;
    return {n / s, paints / s, cpu / n, paints > 0 ? paint_ms / paints : 0.0};
}

// Touches on a shown viewer, to the PointerEvent leaving the client: taps in
// each mode (the lift decides them), and drag steps of a finger already past
// the slop in Direct and Touchpad.
void touch_latency(RfbBenchServer& server) {
    using orvel_vnc::TouchMode;
    server.set_update(rect_update(0, 0, 64, 64));
    Connection c;
    FbViewer v;
    v.resize(VIEW_W, VIEW_H);
    v.initialize(&c);
    v.show();
    QEventLoop loop;
    QObject::connect(&c, &Connection::desktop_fb_changed, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    c.connect_to_server(QStringLiteral("127.0.0.1"), server.port());
    loop.exec();
    platform::Engine* engine = platform::Engine::instance();
    auto touch = [&](platform::InputEvent::Kind kind, QPointF at, bool pressed) {
        platform::InputEvent e;
        e.kind = kind;
        e.position = at;
        e.pressed = pressed;
        v._canvas_input(e);
    };
    // Runs `act` and waits until the pointer it sends is at `expected` and the
    // send buffer has gone to the socket.
    struct Figures {
        double sum_us = 0, worst_us = 0;
        quint64 worst_frames = 0;
        int n = 0, late = 0;
    };
    auto measure_one = [&](Figures& f, const std::function<void()>& act,
                           const std::function<QPoint()>& expected) {
        QElapsedTimer t;
        const quint64 frame = engine->frame_count();
        t.start();
        act();
        while ((c.send_buffer_size() > 0 || c.get_pointer_pos() != expected()) &&
               t.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (c.get_pointer_pos() != expected()) {
            ++f.late;
            return;
        }
        const double us = t.nsecsElapsed() / 1e3;
        f.sum_us += us;
        f.worst_us = std::max(f.worst_us, us);
        f.worst_frames = std::max(f.worst_frames, engine->frame_count() - frame);
        ++f.n;
    };
    auto report = [](const char* what, const Figures& f) {
        std::printf("%-34s mean %8.1f us, worst %8.1f us, worst %llu frames later (%d; %d not "
                    "within 1 s)\n",
                    what, f.n ? f.sum_us / f.n : 0.0, f.worst_us,
                    static_cast<unsigned long long>(f.worst_frames), f.n, f.late);
    };
    const int taps = 200;
    const struct {
        const char* name;
        TouchMode mode;
    } modes[] = {{"Classic tap to PointerEvent", TouchMode::Classic},
                 {"Direct tap to its click", TouchMode::Direct}};
    const QPointF middle(RfbBenchServer::WIDTH / 2.0, RfbBenchServer::HEIGHT / 2.0);
    for (const auto& m : modes) {
        v.set_touch_mode(m.mode);
        v.set_view_centre(middle); // every tap lands on the desktop
        Figures f;
        for (int i = 0; i < taps; ++i) {
            const QPointF at(600 + (i * 37) % 200, 300 + (i * 23) % 100);
            touch(platform::InputEvent::ScreenTouch, at, true);
            const QPoint under = v.to_framebuffer(at).toPoint();
            measure_one(
                f, [&] { touch(platform::InputEvent::ScreenTouch, at, false); },
                [&] { return m.mode == TouchMode::Classic ? v.view_centre().toPoint() : under; });
            // The click's release, if a later frame sends it.
            while (c.send_buffer_size() > 0 || c.get_button_mask() != 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        report(m.name, f);
    }
    const struct {
        const char* name;
        TouchMode mode;
    } drags[] = {{"Direct drag step to PointerEvent", TouchMode::Direct},
                 {"Touchpad drag step to PointerEvent", TouchMode::Touchpad}};
    for (const auto& d : drags) {
        v.set_touch_mode(d.mode);
        v.set_view_centre(middle);
        Figures f;
        QPointF at(400, 300);
        touch(platform::InputEvent::ScreenTouch, at, true);
        at += QPointF(30, 0); // past the slop: the gesture is a drag
        touch(platform::InputEvent::ScreenDrag, at, false);
        for (int i = 0; i < taps; ++i) {
            at += QPointF(i % 40 < 20 ? 5 : -5, 0);
            const QPoint before = c.get_pointer_pos();
            const QPoint step =
                d.mode == TouchMode::Direct ? v.to_framebuffer(at).toPoint() : QPoint();
            measure_one(
                f, [&] { touch(platform::InputEvent::ScreenDrag, at, false); },
                [&] {
                    // Touchpad: anywhere the step moved it.
                    return d.mode == TouchMode::Direct
                               ? step
                               : (c.get_pointer_pos() != before ? c.get_pointer_pos()
                                                                : QPoint(-1, -1));
                });
        }
        touch(platform::InputEvent::ScreenTouch, at, false);
        report(d.name, f);
    }
}
} // namespace

int main(int argc, char** argv) {
    std::string seconds_text = "2", rounds_text = "4";
    if (auto rc = bench::parse_args(
            argc, argv,
            "What the framebuffer viewer costs on top of the connection, offscreen, against a "
            "synthetic\nserver on loopback; then the time from a touch to its PointerEvent.",
            {{"seconds", "S", "seconds per measurement", &seconds_text},
             {"rounds", "N", "rounds per measurement, alternating without and with the viewer",
              &rounds_text}}))
        return *rc;
    const auto seconds_value = bench::number(argv[0], "seconds", seconds_text, 1e-3, 1e6);
    const auto rounds_value = bench::whole(argv[0], "rounds", rounds_text, 1, 1000000);
    if (!seconds_value || !rounds_value)
        return 2;
    const double seconds = *seconds_value;
    const int rounds = int(*rounds_value);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::Engine engine(platform::Engine::ClockKind::Real);
    RfbBenchServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    const int W = RfbBenchServer::WIDTH, H = RfbBenchServer::HEIGHT;
    const struct {
        const char* name;
        QByteArray update;
    } shapes[] = {{"full 1920x1080", rect_update(0, 0, W, H)},
                  {"64x64 at centre", rect_update(W / 2 - 32, H / 2 - 32, 64, 64)}};
    measure(server, shapes[0].update, 1.0, true, 0.5); // warm-up
    std::printf("viewer %dx%d; CPU is the main thread's\n", VIEW_W, VIEW_H);
    std::printf("%-16s %5s %12s %12s %7s %10s %12s %12s\n", "update", "zoom", "alone upd/s",
                "viewer upd/s", "ratio", "paints/s", "CPU ms/upd", "ms/paint");
    double full_paint_ms[3] = {0, 0, 0};
    for (int s = 0; s < 2; ++s) {
        int zi = 0;
        for (double zoom : {0.5, 1.0, 2.0}) {
            Run alone, with;
            for (int r = 0; r < rounds; ++r) {
                const Run a = measure(server, shapes[s].update, zoom, false, seconds / rounds);
                const Run b = measure(server, shapes[s].update, zoom, true, seconds / rounds);
                alone.updates_per_s += a.updates_per_s / rounds;
                with.updates_per_s += b.updates_per_s / rounds;
                with.paints_per_s += b.paints_per_s / rounds;
                with.cpu_ms_per_update += b.cpu_ms_per_update / rounds;
                with.paint_ms_per_frame += b.paint_ms_per_frame / rounds;
            }
            std::printf("%-16s %5.2g %12.1f %12.1f %7.2f %10.1f %12.3f %12.3f", shapes[s].name,
                        zoom, alone.updates_per_s, with.updates_per_s,
                        alone.updates_per_s > 0 ? with.updates_per_s / alone.updates_per_s : 0.0,
                        with.paints_per_s, with.cpu_ms_per_update, with.paint_ms_per_frame);
            if (s == 0)
                full_paint_ms[zi] = with.paint_ms_per_frame;
            else if (full_paint_ms[zi] > 0)
                std::printf("   paint %.3f of a full one",
                            with.paint_ms_per_frame / full_paint_ms[zi]);
            std::printf("\n");
            std::fflush(stdout);
            ++zi;
        }
    }
    touch_latency(server);
    return 0;
}
