// Scan benchmark, run inside a private network namespace (netns-run): loopback gets
// 192.168.77.1/24, a few of its addresses get RFB listeners, and one scan runs on
// the real clock. Prints the time from start_scan until every listener was
// reported, the CPU time used, and the longest frame interval, against an idle
// frame loop measured by the same run.
#include "bench_args.h"
#include "data_router/data_router.h"
#include "network_scanners/network_scanner_service.h"
#include "network_scanners/network_scanners.h"
#include "platform/engine.h"
#include "platform/paths.h"
#include "platform/resource_tree.h"
#include "support/private_network.h"
#include "tuvi/tuvi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs the event loop for `seconds` and reports the longest frame interval.
struct FrameWatch {
    double last = -1, longest = 0;
    int frames = 0;
    void on_frame(double now) {
        if (last >= 0)
            longest = std::max(longest, now - last);
        last = now;
        ++frames;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (auto rc = bench::parse_args(argc, argv,
                                    "One scan on the real clock against RFB listeners on 192.168.77.0/24 "
                                    "of loopback: time until all are found, CPU time, longest frame.\n"
                                    "Run it inside a private network namespace.",
                                    {}))
        return *rc;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!tuvi_test::in_private_namespace()) {
        std::fprintf(stderr, "scan_bench: run inside a private network namespace (netns-run)\n");
        return 2;
    }
    if (!tuvi_test::loopback_address(QStringLiteral("add"), QStringLiteral("192.168.77.1/24"))) {
        std::fprintf(stderr, "scan_bench: cannot add 192.168.77.1/24 to lo\n");
        return 2;
    }

    QTemporaryDir data;
    platform::set_user_data_dir(data.path());
    platform::ResourceTree::set_root(QStringLiteral(TUVI_SOURCE_DIR "/resources"));
    network_scanners::register_scenes();

    const QList<QPair<int, quint16>> listeners{{1, 5900}, {1, 5901}, {50, 5900}, {100, 5900}, {254, 5900}, {254, 5901}};
    std::vector<std::unique_ptr<QTcpServer>> servers;
    QSet<QString> expected;
    for (const auto& [host, port] : listeners) {
        auto s = std::make_unique<QTcpServer>();
        if (!s->listen(QHostAddress(QStringLiteral("192.168.77.%1").arg(host)), port)) {
            std::fprintf(stderr, "scan_bench: listen failed\n");
            return 2;
        }
        servers.push_back(std::move(s));
        expected << QStringLiteral("rfb://192.168.77.%1:%2").arg(host).arg(port - 5900);
    }

    platform::Engine engine;
    QObject root;
    root.setObjectName(QStringLiteral("root"));
    new data_router::DataRouter(&root);
    auto* core = new tuvi::Tuvi(&root);
    core->start(nullptr);
    auto* service = qobject_cast<network_scanners::NetworkScannerService*>(
        core->get_service(QStringLiteral("network_scanner_service")));
    if (!service) {
        std::fprintf(stderr, "scan_bench: no scanner service\n");
        return 2;
    }

    FrameWatch watch;
    QObject::connect(&engine, &platform::Engine::frame, [&](double) { watch.on_frame(engine.now()); });

    // Idle frame loop, 1 s.
    QEventLoop loop;
    const double idle_cpu0 = cpu_seconds();
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double idle_cpu = cpu_seconds() - idle_cpu0;
    const double idle_longest = watch.longest;
    const int idle_frames = watch.frames;

    // One scan.
    watch = FrameWatch{};
    QElapsedTimer wall;
    double found_at = -1, found_cpu = -1;
    QSet<QString> found;
    int records = 0;
    const double cpu0 = cpu_seconds();
    QObject::connect(service, &network_scanners::NetworkScannerService::service_discovered, [&](const QVariantMap& r) {
        ++records;
        found << r.value(QStringLiteral("url")).toString();
        if (found_at < 0 && expected - found == QSet<QString>()) {
            found_at = double(wall.nsecsElapsed()) / 1e9;
            found_cpu = cpu_seconds() - cpu0;
        }
    });
    QObject::connect(service, &network_scanners::NetworkScannerService::scan_finished, &loop, &QEventLoop::quit);
    wall.start();
    service->start_scan();
    const double start_cost = double(wall.nsecsElapsed()) / 1e9;
    loop.exec();
    const double scan_wall = double(wall.nsecsElapsed()) / 1e9;
    const double scan_cpu = cpu_seconds() - cpu0;

    std::printf("listeners: %d on %d addresses of 192.168.77.0/24 (255 hosts probed)\n", int(listeners.size()), 4);
    std::printf("start_scan() call: %.1f ms\n", start_cost * 1e3);
    if (found_at >= 0)
        std::printf("all %d servers reported after: %.3f s (CPU %.3f s)\n", int(expected.size()), found_at, found_cpu);
    else
        std::printf("NOT all servers reported (%d of %d)\n", int((found & expected).size()), int(expected.size()));
    std::printf("records: %d (extra: %d)\n", records, int((found - expected).size()));
    std::printf("whole scan: wall %.2f s, CPU %.2f s (%.0f%% of one core)\n", scan_wall, scan_cpu,
                100.0 * scan_cpu / scan_wall);
    std::printf("idle frame loop: CPU %.3f s per s, %d frames, longest frame interval %.1f ms\n", idle_cpu,
                idle_frames, idle_longest * 1e3);
    std::printf("during scan: %d frames in %.2f s, longest frame interval %.1f ms (%.1fx idle)\n", watch.frames,
                scan_wall, watch.longest * 1e3, idle_longest > 0 ? watch.longest / idle_longest : 0.0);

    delete core;
    tuvi_test::loopback_address(QStringLiteral("del"), QStringLiteral("192.168.77.1/24"));
    return found_at >= 0 ? 0 : 1;
}
