// Stick widgets on a panel driven by a synthetic finger at the root canvas, wired
// to a vJoy controller of a fake feeder on loopback: frames and milliseconds from
// the touch event to the value on the controller's axis port and to the datagram
// at the feeder; and CPU per touch event and datagrams per second with one finger
// on one pad and with 8 fingers on 8 pads. Real frame clock, offscreen. Run inside a private
// network namespace (the application scans at start-up): netns-run build/.../gamepad_bench [--moves
// N] [--rounds N]
#include "bench_args.h"
#include "bench_shell.h"
#include "bench_wait.h"
#include "data_router/data_router.h"
#include "fakes/vjoy_fake_server.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/paths.h"
#include "platform/resource_tree.h"
#include "platform/scene_registry.h"
#include "support/private_network.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_window.h"
#include "tuvi/lib/root_canvas.h"
#include "tuvi/lib/root_view.h"
#include "tuvi/lib/widget_container.h"
#include "tuvi/lib/widget_panel.h"
#include "tuvi/logger/logger_module.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/tuvi.h"
#include "tuvi/wm/window_manager.h"
#include "virtual_gamepads/virtual_gamepads_module.h"
#include "virtual_gamepads/widgets/gamepad_config.h"
#include "virtual_gamepads/widgets/widgets_factory.h"
#include "vjoyctrl/joystick_state.h"
#include "vjoyctrl/vjoyctrl.h"
#include "widget_panels/widget_panel_gui.h"
#include "widget_panels/widget_panel_task.h"
#include "widget_panels/widget_panels_main_gui.h"
#include "widget_panels/widget_panels_module.h"

#include <QApplication>
#include <QEventLoop>
#include <QGraphicsProxyWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int PADS = 8;

using bench::run_for;
using bench::run_until;

double cpu_ms(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Stats {
    double median, p95, max;
};
Stats stats(std::vector<double> v) {
    if (v.empty())
        return {0, 0, 0};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back()};
}

using bench::finger;

// The point `at` of `control` in the view; a control of a canvas shown by a
// window inside another canvas (a panel's fitted stage) is mapped out through
// that window first.
QPointF in_view(const tuvi::CanvasWindow* window, QWidget* view, QWidget* control, QPoint at) {
    QWidget* top = control->window();
    QPointF p = QPointF(control->mapTo(top, QPoint(0, 0)) + at);
    while (top != window->get_canvas()->content()) {
        QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
        auto* canvas = proxy ? qobject_cast<tuvi::Canvas*>(proxy->scene()) : nullptr;
        if (!canvas || canvas->displays().isEmpty())
            break;
        const tuvi::CanvasWindow* inner = canvas->displays().first();
        const QRectF r = inner->region().value_or(QRectF(QPointF(0, 0), QSizeF(canvas->size())));
        const QPointF in_parent =
            inner->origin() +
            QPointF((p.x() - r.left()) * inner->window_size().width() / r.width(),
                    (p.y() - r.top()) * inner->window_size().height() / r.height());
        QWidget* parent = inner->parentWidget();
        top = parent->window();
        p = QPointF(parent->mapTo(top, QPoint(0, 0))) + in_parent;
    }
    const tuvi::Canvas* c = window->get_canvas();
    const double sx = window->window_size().width() / c->size().width();
    const double sy = window->window_size().height() / c->size().height();
    const QPointF origin = window->parentWidget()->mapTo(view, window->origin().toPoint());
    return origin + QPointF(p.x() * sx, p.y() * sy);
}

template <class T> T* module_of(tuvi::Tuvi* core) {
    for (QObject* m : core->get_modules())
        if (auto* t = qobject_cast<T*>(m))
            return t;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    std::string moves_text = "500";
    std::string rounds_text = "300";
    if (auto rc = bench::parse_args(
            argc, argv,
            "A finger drags stick widgets wired to a vJoy controller of a fake feeder on "
            "loopback: delay to the axis port and to the datagram, and CPU per touch event.\n"
            "Run it inside a private network namespace.",
            {{"moves", "N", "timed stick moves (10 or more)", &moves_text},
             {"rounds", "N", "frames of touch events for the CPU figures", &rounds_text}}))
        return *rc;
    const auto moves_value = bench::number(argv[0], "moves", moves_text, 10, 1e5);
    const auto rounds_value = bench::number(argv[0], "rounds", rounds_text, 10, 1e5);
    if (!moves_value || !rounds_value)
        return 2;
    const int moves = int(*moves_value);
    const int rounds = int(*rounds_value);
    if (!tuvi_test::in_private_namespace()) {
        std::fprintf(stderr, "%s: run it inside a private network namespace (netns-run)\n",
                     argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir data;
    platform::set_user_data_dir(data.path());
    platform::ResourceTree::set_root(QStringLiteral(TUVI_SOURCE_DIR "/resources"));
    tuvi::register_scenes();
    tuvi::register_wm_scenes();
    tuvi::register_logger_scenes();
    tuvi::services::register_scenes();
    widget_panels::register_scenes();
    vjoyctrl::register_scenes();
    virtual_gamepads::register_scenes();

    platform::Engine engine;
    auto root = std::make_unique<QObject>();
    root->setObjectName(QStringLiteral("root"));
    auto* router = new data_router::DataRouter(root.get());
    auto* core = new tuvi::Tuvi(root.get());
    auto* view = new tuvi::RootView;
    view->resize(1280, 800);
    view->show();
    core->start(view);
    auto* wm = qobject_cast<tuvi::WindowManager*>(core->gui());
    QObject* startup = platform::SceneRegistry::instance(QStringLiteral("tuvi/startup"));
    startup->setParent(root.get());
    platform::make_ready(startup);
    run_for(100);

    auto* panels = module_of<widget_panels::WidgetPanelsModule>(core);
    auto* gamepads = module_of<virtual_gamepads::VirtualGamepadsModule>(core);
    if (!panels || !gamepads) {
        std::fprintf(stderr, "no widget panels or virtual gamepads module\n");
        return 1;
    }
    wm->show_task(panels->main_gui_task()->get_task_id());
    run_for(100);
    QMetaObject::invokeMethod(panels->main_gui_task()->get_gui()->button(QStringLiteral("new")),
                              "click");
    auto* task = panels->panel_task(QStringLiteral("1"));
    if (!task) {
        std::fprintf(stderr, "no panel made\n");
        return 1;
    }
    tuvi::WidgetPanel* panel = task->gui()->panel();
    auto* factory = gamepads->widgets_factory();
    std::vector<QPoint> centres; // of the sticks, on the panel
    for (int i = 0; i < PADS; ++i) {
        const QRect r(20 + (i % 4) * 240, 20 + (i / 4) * 240, 200, 200);
        auto* c = panel->add_widget(factory->task_id(virtual_gamepads::TYPE_STICK), r.topLeft());
        if (!c) {
            std::fprintf(stderr, "no stick widget\n");
            return 1;
        }
        c->set_rect(r);
        centres.push_back(r.center());
    }
    vjoy_fake::FakeServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot bind on 127.0.0.1\n");
        return 1;
    }
    core->open(QStringLiteral("vjoy://127.0.0.1:") + QString::number(server.tcp_port()));
    if (!run_until([&] { return server.has_client(); }, 5000)) {
        std::fprintf(stderr, "no control connection\n");
        return 1;
    }
    server.send_line(QStringLiteral("init BenchPC %1 1").arg(server.udp_port()));
    for (const QLatin1StringView axis : vjoyctrl::AXIS_NAMES)
        server.send_line(QStringLiteral("vjoy_config 1 %1 enabled").arg(axis));
    server.send_line(QStringLiteral("vjoy_status 1 ok"));
    // Stick i's x to axis i of controller 1.
    std::vector<data_router::InputPort*> axes;
    for (int i = 0; i < PADS; ++i) {
        const QString out =
            QStringLiteral("tuvi/widget_panel_1/action_widget.%1/x_percent").arg(i + 1);
        const QString in =
            QStringLiteral("benchpc/vjoy_server/vjoy1/") + QString(vjoyctrl::AXIS_NAMES[size_t(i)]);
        if (!run_until([&] { return router->has_input_port(in) && router->has_output_port(out); },
                       5000)) {
            std::fprintf(stderr, "no port %s or %s\n", qPrintable(out), qPrintable(in));
            return 1;
        }
        auto* input = qobject_cast<data_router::InputPort*>(router->get_input_port(in));
        router->add_connection(qobject_cast<data_router::OutputPort*>(router->get_output_port(out)),
                               input);
        axes.push_back(input);
    }
    // The vJoy task opened on top; the panel comes back.
    wm->show_task(task->task_id());
    run_for(300);
    if (wm->active_task_id() != task->task_id() || !panel->isVisible()) {
        std::fprintf(stderr, "the panel is not shown\n");
        return 1;
    }

    auto* rc = tuvi::RootCanvas::instance();
    auto at = [&](int pad, int dx) {
        return in_view(wm->window(), view, panel, centres[size_t(pad)] + QPoint(dx, 0));
    };

    // Latency: one finger holds stick 0 and moves it at irregular times; each
    // move changes the axis, and the first datagram with the new axis ends it.
    struct Series {
        Stats port_ms, port_frames, dgram_ms, dgram_frames;
        size_t done = 0;
        int wrong = 0;
        double fps = 0;
    };
    auto* rng = QRandomGenerator::global();
    auto latency = [&](const std::vector<int>& offsets) {
        std::vector<double> port_ms, port_frames, dgram_ms, dgram_frames;
        int last_axis = 0;
        bool waiting = false;
        int want_sign = 0;
        qint64 touch_ns = 0;
        quint64 touch_frame = 0;
        Series out;
        server.on_datagram = [&](const vjoy_fake::FakeServer::Datagram& d) {
            const auto p = vjoy_fake::decode_packet(d.bytes);
            if (!p)
                return;
            const int axis = p->controllers.value(1).axes[0];
            if (!waiting || axis == last_axis)
                return;
            if ((axis > last_axis ? 1 : -1) != want_sign)
                ++out.wrong;
            last_axis = axis;
            waiting = false;
            dgram_ms.push_back(double(d.received_ns - touch_ns) / 1e6);
            dgram_frames.push_back(double(engine.frame_count() - touch_frame));
        };
        // Untimed: the finger goes down and to where the series ends.
        int prev_dx = offsets.back();
        rc->handle_event(finger(0, at(0, 0), true));
        rc->handle_event(finger(0, at(0, prev_dx), std::nullopt));
        run_for(200);
        last_axis = int(std::trunc(std::clamp(axes[0]->get_data().toDouble(), -1.0, 1.0) * 127));
        const quint64 frame0 = engine.frame_count();
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < moves; ++i) {
            run_for(int(rng->bounded(5, 30)));
            if (waiting)
                break; // the last move never reached the feeder
            const int dx = offsets[size_t(i) % offsets.size()];
            const double before = axes[0]->get_data().toDouble();
            want_sign = dx > prev_dx ? 1 : -1;
            prev_dx = dx;
            waiting = true;
            touch_frame = engine.frame_count();
            touch_ns = server.now_ns();
            rc->handle_event(finger(0, at(0, dx), std::nullopt));
            bool on_port = false;
            auto port_changed = [&] {
                if (!on_port && axes[0]->get_data().toDouble() != before) {
                    on_port = true;
                    port_ms.push_back(double(server.now_ns() - touch_ns) / 1e6);
                    port_frames.push_back(double(engine.frame_count() - touch_frame));
                }
                return on_port;
            };
            port_changed();
            run_until([&] { return port_changed() && !waiting; }, 500);
        }
        run_until([&] { return !waiting; }, 500);
        out.fps = double(engine.frame_count() - frame0) * 1000.0 / double(wall.elapsed());
        rc->handle_event(finger(0, at(0, prev_dx), false));
        run_for(200);
        server.on_datagram = nullptr;
        out.done = dgram_ms.size();
        out.port_ms = stats(port_ms);
        out.port_frames = stats(port_frames);
        out.dgram_ms = stats(dgram_ms);
        out.dgram_frames = stats(dgram_frames);
        return out;
    };
    // Offsets in px inside the radius of 32, each differing from the one before:
    // every other one at the centre (the axis leaves or reaches 0), or never there.
    const std::vector<int> across_zero = {16, 0, -24, 0, 8, 0, -12, 0};
    const std::vector<int> offsets = {8, 16, 24, 12, -8, -20, -28, -4};
    const Series zero = latency(across_zero);
    const Series moving = latency(offsets);

    // CPU per touch event: n fingers on n pads, each moving once per frame.
    auto cpu_run = [&](int n, double* handle_us, double* first_us, double* process_us,
                       double* frame_us, double* fps, double* packets_per_s) {
        for (int f = 0; f < n; ++f)
            rc->handle_event(finger(f, at(f, 0), true));
        run_for(100);
        int packets = 0; // with controller 1 in them
        server.on_datagram = [&](const vjoy_fake::FakeServer::Datagram& d) {
            const auto p = vjoy_fake::decode_packet(d.bytes);
            packets += p && p->controllers.contains(1);
        };
        double in_handle = 0;
        double in_first = 0; // the first event after a frame
        int events = 0;
        const double proc0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
        const quint64 frame0 = engine.frame_count();
        QElapsedTimer wall;
        wall.start();
        for (int r = 0; r < rounds; ++r) {
            for (int f = 0; f < n; ++f) {
                const int dx = offsets[size_t(r + f) % std::size(offsets)];
                const double t0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
                rc->handle_event(finger(f, at(f, dx), std::nullopt));
                const double spent = cpu_ms(CLOCK_THREAD_CPUTIME_ID) - t0;
                in_handle += spent;
                if (f == 0)
                    in_first += spent;
                ++events;
            }
            const quint64 frame = engine.frame_count();
            run_until([&] { return engine.frame_count() > frame; }, 200);
        }
        const double proc = cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - proc0;
        *fps = double(engine.frame_count() - frame0) * 1000.0 / double(wall.elapsed());
        server.drain();
        *packets_per_s = packets * 1000.0 / double(wall.elapsed());
        server.on_datagram = nullptr;
        for (int f = 0; f < n; ++f)
            rc->handle_event(finger(f, at(f, 0), false));
        run_for(100);
        *handle_us = in_handle * 1e3 / events;
        *first_us = in_first * 1e3 / rounds;
        *process_us = proc * 1e3 / events;
        *frame_us = proc * 1e3 / double(engine.frame_count() - frame0);
    };
    double one_handle = 0, one_first = 0, one_process = 0, one_frame = 0, one_fps = 0;
    double all_handle = 0, all_first = 0, all_process = 0, all_frame = 0, all_fps = 0;
    double one_packets = 0, all_packets = 0;
    cpu_run(1, &one_handle, &one_first, &one_process, &one_frame, &one_fps, &one_packets);
    cpu_run(PADS, &all_handle, &all_first, &all_process, &all_frame, &all_fps, &all_packets);

    auto print = [&](const char* what, const Series& r) {
        std::printf("%s: %zu of %d timed moves reached the feeder, %d with the axis the wrong way; "
                    "%.1f frames/s\n",
                    what, r.done, moves, r.wrong, r.fps);
        std::printf("  to the axis port  ms median %.3f  p95 %.3f  max %.3f;  frames median %.0f  "
                    "p95 %.0f  max %.0f\n",
                    r.port_ms.median, r.port_ms.p95, r.port_ms.max, r.port_frames.median,
                    r.port_frames.p95, r.port_frames.max);
        std::printf("  to the datagram   ms median %.3f  p95 %.3f  max %.3f;  frames median %.0f  "
                    "p95 %.0f  max %.0f\n",
                    r.dgram_ms.median, r.dgram_ms.p95, r.dgram_ms.max, r.dgram_frames.median,
                    r.dgram_frames.p95, r.dgram_frames.max);
    };
    std::printf("gamepad: a finger at the root canvas drags a stick wired to axis_x of a vJoy "
                "controller (frames: 0 = before the next frame, 1 = at the end of the next "
                "frame)\n");
    print("stick leaving or reaching the centre", zero);
    print("stick moving off the centre", moving);
    std::printf("CPU per touch event over %d frames (each finger moves once a frame); the "
                "process's CPU includes the frames and their repaints:\n",
                rounds);
    std::printf("  1 finger on 1 pad:   %.1f us in the event; process %.1f us per event, %.1f us "
                "per frame (%.1f frames/s)\n",
                one_handle, one_process, one_frame, one_fps);
    std::printf("  %d fingers on %d pads: %.1f us in the event; process %.1f us per event, %.1f us "
                "per frame (%.1f frames/s)\n",
                PADS, PADS, all_handle, all_process, all_frame, all_fps);
    std::printf("  datagrams with the controller: %.1f per second with 1 finger, %.1f with %d "
                "(%.2f and %.2f per frame)\n",
                one_packets, all_packets, PADS, one_packets / one_fps, all_packets / all_fps);
    std::printf("  in the event, the first after a frame: %.1f us with 1 finger, %.1f us with %d; "
                "the other %d: %.1f us each\n",
                one_first, all_first, PADS, PADS - 1, (all_handle * PADS - all_first) / (PADS - 1));
    std::fflush(stdout);
    delete core;
    root.reset();
    engine.flush_end_of_frame();
    delete view;
    return 0;
}
