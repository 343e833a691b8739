// Throughput of the RFB client for full-screen Raw updates, next to the limit of
// the same run: a plain client that reads the same stream with large blocking
// reads straight into a framebuffer-sized buffer (one copy).
//   rfb_throughput [--seconds S] [--rounds N] [--connect HOST:PORT [--password TEXT]]
// S seconds per shape and side, split over N alternating rounds.
#include "orvel_vnc/connection.h"
#include "platform/engine.h"
#include "rfb_bench_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

using orvel_vnc::Connection;

namespace {
struct Figure {
    double updates_per_s = 0;
    double mb_per_s = 0;
};

// Our client: updates completed (desktop_fb_changed) within `seconds`.
Figure run_client(const QString& host, int port, double seconds, qint64 pixel_bytes_per_update,
                  const QString& password = {}) {
    Connection c;
    qint64 updates = 0;
    QElapsedTimer t;
    QObject::connect(&c, &Connection::desktop_fb_changed, [&] {
        if (updates++ == 0)
            t.start(); // the first update starts the clock
    });
    QEventLoop loop;
    QObject::connect(&c, &Connection::connection_state_changed, [&](int s) {
        if (s == Connection::CS_ERROR)
            loop.quit();
        if (s == Connection::CS_WAITING_FOR_PASSWORD)
            c.set_password(password);
    });
    if (!c.connect_to_server(host, port))
        return {};
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&c, &Connection::connection_established, [&] {
        stop.start(int(seconds * 1000) + 200);
    });
    QTimer::singleShot(int(seconds * 1000) + 10000, &loop, &QEventLoop::quit);
    loop.exec();
    if (c.get_connection_state() == Connection::CS_ERROR)
        std::fprintf(stderr, "rfb_throughput: %s:%d: %s\n", qPrintable(host), port,
                     qPrintable(c.get_error()));
    if (updates < 2)
        return {};
    const double s = t.nsecsElapsed() / 1e9;
    const double n = double(updates - 1);
    qint64 bytes = pixel_bytes_per_update;
    if (bytes <= 0) {
        const QSize d = c.get_desktop_size();
        bytes = qint64(d.width()) * d.height() * 4;
    }
    return {n / s, n * double(bytes) / s / 1e6};
}

// The plain client: same handshake, then request and read whole updates.
Figure run_plain(int port, double seconds, qint64 update_bytes, qint64 pixel_bytes) {
    using namespace bench_net;
    const int fd = connect_to("127.0.0.1", port);
    if (fd < 0)
        return {};
    char buf[64];
    const char none = 1, shared = 1;
    bool ok = read_full(fd, buf, 12) && write_full(fd, "RFB 003.008\n", 12) &&
              read_full(fd, buf, 2) && write_full(fd, &none, 1) && read_full(fd, buf, 4) &&
              write_full(fd, &shared, 1) && read_full(fd, buf, 24 + 5);
    const char request[10] = {3, 1, 0, 0, 0, 0, char(1920 >> 8), char(1920 & 0xff),
                              char(1080 >> 8), char(1080 & 0xff)};
    QByteArray fb(update_bytes, Qt::Uninitialized);
    qint64 updates = 0;
    QElapsedTimer t;
    t.start();
    while (ok && t.nsecsElapsed() < qint64(seconds * 1e9)) {
        ok = write_full(fd, request, 10) && read_full(fd, fb.data(), update_bytes);
        if (ok && updates++ == 0)
            t.start();
    }
    ::close(fd);
    if (updates < 2)
        return {};
    const double s = t.nsecsElapsed() / 1e9;
    const double n = double(updates - 1);
    return {n / s, n * double(pixel_bytes) / s / 1e6};
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::Engine engine(platform::Engine::ClockKind::Real);
    double seconds = 3.0;
    int rounds = 4;
    QString connect;
    QString password;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = args[++i].toDouble();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--connect") && i + 1 < args.size())
            connect = args[++i];
        else if (args[i] == QLatin1String("--password") && i + 1 < args.size())
            password = args[++i];
    }

    if (!connect.isEmpty()) {
        const int colon = connect.lastIndexOf(QLatin1Char(':'));
        const QString host = connect.left(colon);
        const int port = connect.mid(colon + 1).toInt();
        const Figure f = run_client(host, port, seconds, 0, password);
        std::printf("external %s: client %.1f updates/s, %.1f MB/s (full-desktop equivalent)\n",
                    qPrintable(connect), f.updates_per_s, f.mb_per_s);
        return 0;
    }

    RfbBenchServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    const qint64 pixel_bytes = qint64(RfbBenchServer::WIDTH) * RfbBenchServer::HEIGHT * 4;
    std::printf("%-22s %14s %12s %14s %12s %7s\n", "shape", "client upd/s", "client MB/s",
                "limit upd/s", "limit MB/s", "ratio");
    const struct {
        RfbBenchServer::Shape shape;
        const char* name;
    } shapes[] = {{RfbBenchServer::FULL, "1 x 1920x1080"},
                  {RfbBenchServer::STRIPS, "32 strips 1920x34"},
                  {RfbBenchServer::TILES, "510 tiles 64x64"}};
    // Warm-up: the first connection pays for page faults and allocator growth.
    server.set_update(RfbBenchServer::make_update(RfbBenchServer::FULL));
    run_client(QStringLiteral("127.0.0.1"), server.port(), 0.5, pixel_bytes);
    run_plain(server.port(), 0.5, RfbBenchServer::make_update(RfbBenchServer::FULL).size(),
              pixel_bytes);
    for (const auto& s : shapes) {
        int rects = 0;
        const QByteArray update = RfbBenchServer::make_update(s.shape, &rects);
        server.set_update(update);
        // Client and limit alternate, so drift hits both alike.
        Figure client, limit;
        for (int round = 0; round < rounds; ++round) {
            const Figure c = run_client(QStringLiteral("127.0.0.1"), server.port(),
                                        seconds / rounds, pixel_bytes);
            ::usleep(50000);
            const Figure l = run_plain(server.port(), seconds / rounds, update.size(), pixel_bytes);
            ::usleep(50000);
            client.updates_per_s += c.updates_per_s / rounds;
            client.mb_per_s += c.mb_per_s / rounds;
            limit.updates_per_s += l.updates_per_s / rounds;
            limit.mb_per_s += l.mb_per_s / rounds;
        }
        char name[64];
        std::snprintf(name, sizeof name, "%s (%d)", s.name, rects);
        std::printf("%-22s %14.1f %12.1f %14.1f %12.1f %7.2f\n", name, client.updates_per_s,
                    client.mb_per_s, limit.updates_per_s, limit.mb_per_s,
                    limit.updates_per_s > 0 ? client.updates_per_s / limit.updates_per_s : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
