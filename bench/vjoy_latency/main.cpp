// Button presses driven through the data router to a fake feeder server on
// loopback: delay from the port change to the datagram's arrival, in frames and
// milliseconds, against a bare loopback datagram; and packets per second at idle.
// Run inside a private network namespace (loopback only),
// build/.../vjoy_latency [--presses N]
#include "bench_args.h"
#include "bench_wait.h"
#include "data_router/data_router.h"
#include "fakes/vjoy_fake_server.h"
#include "platform/engine.h"
#include "platform/paths.h"
#include "platform/resource_tree.h"
#include "tuvi/logger/logger_module.h"
#include "tuvi/tuvi.h"
#include "vjoyctrl/vjoy_client.h"
#include "vjoyctrl/vjoyctrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

namespace {

using bench::run_for;
using bench::run_until;

struct Stats {
    double mean, median, p95, max;
};
Stats stats(std::vector<double> v) {
    if (v.empty())
        return {0, 0, 0, 0};
    std::sort(v.begin(), v.end());
    return {std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()), v[v.size() / 2],
            v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back()};
}

} // namespace

int main(int argc, char** argv) {
    std::string presses_text = "300";
    if (auto rc = bench::parse_args(
            argc, argv,
            "Button presses through the data router to a fake feeder server on "
            "loopback: delay to the datagram, and idle packets per second.\n"
            "Run it inside a private network namespace.",
            {{"presses", "N", "button changes to time (10 or more)", &presses_text}}))
        return *rc;
    const auto presses_value = bench::number(argv[0], "presses", presses_text, 10, 1e6);
    if (!presses_value)
        return 2;
    const int presses = int(*presses_value);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir data;
    platform::set_user_data_dir(data.path());
    platform::ResourceTree::set_root(QStringLiteral(TUVI_SOURCE_DIR "/resources"));
    tuvi::register_scenes();
    tuvi::register_logger_scenes();
    vjoyctrl::register_scenes();

    platform::Engine engine;
    QObject root;
    root.setObjectName(QStringLiteral("root"));
    auto* router = new data_router::DataRouter(&root);
    auto* core = new tuvi::Tuvi(&root);
    core->start(nullptr);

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
    server.send_line(QStringLiteral("vjoy_config 1 num_buttons 8"));
    const QString button_path = QStringLiteral("benchpc/vjoy_server/vjoy1/button1");
    if (!run_until([&] { return router->has_input_port(button_path); }, 5000)) {
        std::fprintf(stderr, "no button port\n");
        return 1;
    }
    auto* source = router->add_output_port(QStringLiteral("bench/button"));
    router->add_connection(
        source, qobject_cast<data_router::InputPort*>(router->get_input_port(button_path)));

    // Idle packets per second.
    run_for(300);
    const int idle_ms = 3000;
    const qsizetype before = server.datagrams().size();
    const quint64 frames_before = engine.frame_count();
    run_for(idle_ms);
    const double idle_pps = double(server.datagrams().size() - before) * 1000.0 / idle_ms;
    const double fps = double(engine.frame_count() - frames_before) * 1000.0 / idle_ms;

    // Presses at irregular times; the first packet showing the new state ends one.
    std::vector<double> delay_ms, delay_frames;
    bool expected = false;
    bool waiting = false;
    qint64 pressed_ns = 0;
    quint64 pressed_frame = 0;
    server.on_datagram = [&](const vjoy_fake::FakeServer::Datagram& d) {
        if (!waiting)
            return;
        const auto p = vjoy_fake::decode_packet(d.bytes);
        const bool down = p && p->controllers.contains(1) && p->controllers[1].buttons.contains(0);
        if (down != expected)
            return;
        waiting = false;
        delay_ms.push_back(double(d.received_ns - pressed_ns) / 1e6);
        delay_frames.push_back(double(engine.frame_count() - pressed_frame));
    };
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < presses; ++i) {
        run_for(int(rng->bounded(20, 60)));
        if (waiting)
            break;
        expected = !expected;
        waiting = true;
        pressed_frame = engine.frame_count();
        pressed_ns = server.now_ns();
        source->put_data(expected);
    }
    run_until([&] { return !waiting; }, 500);

    // The machine's own floor: one bare datagram over loopback, same event loop.
    std::vector<double> base_ms;
    {
        QUdpSocket raw;
        qint64 sent_ns = 0;
        bool pending = false;
        server.on_datagram = [&](const vjoy_fake::FakeServer::Datagram& d) {
            if (pending) {
                pending = false;
                base_ms.push_back(double(d.received_ns - sent_ns) / 1e6);
            }
        };
        for (int i = 0; i < 200; ++i) {
            run_for(int(rng->bounded(5, 15)));
            pending = true;
            sent_ns = server.now_ns();
            raw.writeDatagram(QByteArray::fromHex("0A0001"), QHostAddress::LocalHost,
                              server.udp_port());
            run_until([&] { return !pending; }, 500);
        }
    }

    const Stats d = stats(delay_ms), f = stats(delay_frames), b = stats(base_ms);
    std::printf("vjoy_latency: %zu button changes through the data router (of %d); the bench "
                "sleeps in the event "
                "loop between events\n",
                delay_ms.size(), presses);
    std::printf("  delay ms      mean %.3f  median %.3f  p95 %.3f  max %.3f\n", d.mean, d.median,
                d.p95, d.max);
    std::printf("  delay frames  mean %.3f  median %.0f  p95 %.0f  max %.0f  (frame rate %.1f/s)\n",
                f.mean, f.median, f.p95, f.max, fps);
    std::printf("  bare loopback datagram ms  mean %.3f  median %.3f  (ratio of medians %.2f)\n",
                b.mean, b.median, b.median > 0 ? d.median / b.median : 0.0);
    std::printf("  idle packets per second    %.2f  (over %d ms; goal 20)\n", idle_pps, idle_ms);
    delete core;
    engine.flush_end_of_frame(); // ports removed by the controllers are freed here
    return 0;
}
