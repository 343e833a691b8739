// Eight fingers dragging eight faders at 120 frames per second, each fader
// wired to an OSC address of one OSC ports module that sends to a UDP socket on
// loopback. Prints, per touch event: whether its datagram left within the frame
// that handled the touch, the time from the touch to the datagram read at the
// peer, and the messages per address per second. Real frame clock, offscreen.
// netns-run build/.../osc_faders_bench [--seconds N]
#include "bench_args.h"

#include "data_router/data_router.h"
#include "oru_widgets/controls/fader_widget.h"
#include "osc_io_ports/osc_io_ports.h"
#include "osc_io_ports/osc_packet.h"
#include "platform/engine.h"
#include "platform/paths.h"
#include "tuvi/lib/widget_contract.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int FADERS = 8;
constexpr int FPS = 120;

double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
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

// Runs the event loop for that long (it sleeps between events).
void run_for(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

platform::InputEvent finger(int index, QPointF at, bool down, bool drag) {
    platform::InputEvent e;
    e.kind = drag ? platform::InputEvent::ScreenDrag : platform::InputEvent::ScreenTouch;
    e.index = index;
    e.position = at;
    e.pressed = down;
    return e;
}

} // namespace

int main(int argc, char** argv) {
    std::string seconds_text = "5";
    if (auto rc = bench::parse_args(argc, argv, "8 faders to OSC at 120 frames/s",
                                    {{"seconds", "N", "how long the fingers drag", &seconds_text}}))
        return *rc;
    const double seconds = std::max(1.0, std::atof(seconds_text.c_str()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The module keeps its target in the user data directory: a throwaway one here.
    QTemporaryDir data;
    platform::set_user_data_dir(data.path());
    platform::Engine engine(platform::Engine::ClockKind::Real);
    engine.set_target_fps(FPS);
    QObject root;
    root.setObjectName(QStringLiteral("root"));
    auto* router = new data_router::DataRouter(&root);

    QUdpSocket peer;
    if (!peer.bind(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot bind the peer socket\n");
        return 1;
    }
    osc_io_ports::OscIoPorts osc;
    if (!osc.configure(QStringLiteral("127.0.0.1"), peer.localPort(), 0)) {
        std::fprintf(stderr, "%s\n", qPrintable(osc.error()));
        return 1;
    }
    std::vector<std::unique_ptr<oru_widgets::FaderWidget>> faders;
    for (int i = 0; i < FADERS; ++i) {
        auto f = std::make_unique<oru_widgets::FaderWidget>();
        f->resize(96, 320);
        const QString prefix = QStringLiteral("panel/fader%1").arg(i + 1);
        tuvi::set_widget_meta(f.get(), tuvi::widget_meta::PREFIX, prefix);
        f->ready();
        const QString address = QStringLiteral("/fader/%1").arg(i + 1);
        osc.add_address(address);
        router->add_connection(prefix + QStringLiteral("/value"), osc.port_prefix() + address);
        faders.push_back(std::move(f));
    }

    QElapsedTimer clock;
    clock.start();
    // Per address, when its newest touch came (ns) and in which frame.
    std::vector<qint64> touched_at(FADERS, -1);
    std::vector<quint64> touched_frame(FADERS, 0);
    std::vector<double> latency_ms;
    std::vector<double> work_ms; // per frame: 8 touches handled and their datagrams sent
    std::vector<int> received(FADERS, 0);
    quint64 touches = 0, same_frame = 0, frames = 0;
    qint64 sent_before = 0;

    QObject::connect(&peer, &QUdpSocket::readyRead, [&] {
        while (peer.hasPendingDatagrams()) {
            QByteArray d(int(peer.pendingDatagramSize()), Qt::Uninitialized);
            peer.readDatagram(d.data(), d.size());
            QList<osc_io_ports::OscMessage> out;
            if (!osc_io_ports::decode_packet(d.constData(), d.size(), &out))
                continue;
            for (const auto& m : out) {
                const int i = m.address.section(QLatin1Char('/'), 2).toInt() - 1;
                if (i < 0 || i >= FADERS)
                    continue;
                ++received[size_t(i)];
                if (touched_at[size_t(i)] >= 0)
                    latency_ms.push_back(double(clock.nsecsElapsed() - touched_at[size_t(i)]) /
                                         1e6);
                touched_at[size_t(i)] = -1;
            }
        }
    });

    // First the frame loop alone at the same rate, for the cost of the loop itself.
    bool touching = false;
    quint64 idle_frames = 0;
    bool down = false;
    QObject::connect(&engine, &platform::Engine::frame, [&](double) {
        if (!touching) {
            ++idle_frames;
            return;
        }
        ++frames;
        const qint64 work0 = clock.nsecsElapsed();
        const double t = engine.now();
        // Each finger moves its fader along a sine, a different phase each.
        for (int i = 0; i < FADERS; ++i) {
            const double f = 0.5 + 0.45 * std::sin(t * 3 + i);
            const QPointF at(48, 306 - f * 270);
            faders[size_t(i)]->_widget_frame_input(finger(i, at, true, down));
            touched_at[size_t(i)] = clock.nsecsElapsed();
            touched_frame[size_t(i)] = engine.frame_count();
            ++touches;
        }
        down = true;
        sent_before = osc.sent_count();
        // Runs after the module's own end-of-frame send (deferred first).
        engine.defer([&, frame = engine.frame_count(), work0] {
            if (engine.frame_count() == frame)
                same_frame += quint64(osc.sent_count() - sent_before);
            work_ms.push_back(double(clock.nsecsElapsed() - work0) / 1e6);
        });
    });
    const double idle_cpu0 = cpu_ms();
    run_for(2.0);
    const double idle_cpu = cpu_ms() - idle_cpu0;
    touching = true;
    const double cpu0 = cpu_ms();
    run_for(seconds);
    const double cpu = cpu_ms() - cpu0;
    for (int i = 0; i < FADERS; ++i)
        faders[size_t(i)]->_widget_frame_input(finger(i, {48, 100}, false, false));
    run_for(0.2);

    const Stats lat = stats(latency_ms);
    const int max_recv = *std::max_element(received.begin(), received.end());
    std::printf("frames: %llu in %.1f s (%.1f frames/s), touch events: %llu\n",
                (unsigned long long)frames, seconds, double(frames) / seconds,
                (unsigned long long)touches);
    std::printf("messages sent: %lld, sent in the frame of their touch: %llu (%.1f%%)\n",
                (long long)osc.sent_count(), (unsigned long long)same_frame,
                100.0 * double(same_frame) / double(std::max<qint64>(1, osc.sent_count())));
    std::printf("datagrams read by the peer: busiest address %d (%.1f per second; frames/s %.1f)\n",
                max_recv, max_recv / seconds, double(frames) / seconds);
    std::printf("touch -> datagram at the peer: median %.3f ms, p95 %.3f ms, max %.3f ms (%zu)\n",
                lat.median, lat.p95, lat.max, latency_ms.size());
    const Stats work = stats(work_ms);
    std::printf("per frame, 8 touches handled and their 8 datagrams sent: median %.3f ms, p95 "
                "%.3f ms, max %.3f ms (frame budget %.3f ms)\n",
                work.median, work.p95, work.max, 1000.0 / FPS);
    const double per_frame = cpu / double(std::max<quint64>(1, frames));
    const double idle_per_frame = idle_cpu / double(std::max<quint64>(1, idle_frames));
    std::printf("CPU per frame: %.3f ms with 8 touches, %.3f ms for the frame loop alone "
                "(%llu frames)\n",
                per_frame, idle_per_frame, (unsigned long long)idle_frames);
    return 0;
}
