// Throughput of the RFB client for full-screen Raw updates, next to the limit of
// the same run: a plain client that reads the same stream with blocking reads,
// the pixel rows straight into a framebuffer (one copy, by the kernel). Rates come with the
// CPU time per update of the thread that reads (getrusage). See --help.
#include "bench_args.h"
#include "orvel_vnc/connection.h"
#include "orvel_vnc/rfb_encodings.h"
#include "platform/engine.h"
#include "rfb_bench_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using orvel_vnc::Connection;

namespace {
struct Figure {
    double updates_per_s = 0;
    double mb_per_s = 0;
    double cpu_ms_per_update = 0;
};

// CPU seconds (user + system) of the calling thread.
double thread_cpu() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Our client: updates completed (desktop_fb_changed) within `seconds`.
Figure run_client(const QString& host, int port, double seconds, qint64 pixel_bytes_per_update,
                  const QString& password = {}, const orvel_vnc::EncodingPrefs* prefs = nullptr) {
    Connection c;
    if (prefs) {
        const QList<int32_t> list = orvel_vnc::encoding_list(*prefs);
        c.set_encodings({list.begin(), list.end()});
    }
    qint64 updates = 0;
    QElapsedTimer t;
    double cpu0 = 0;
    QObject::connect(&c, &Connection::desktop_fb_changed, [&] {
        if (updates++ == 0) {
            t.start(); // the first update starts the clock
            cpu0 = thread_cpu();
        }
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
    QObject::connect(&c, &Connection::connection_established,
                     [&] { stop.start(int(seconds * 1000) + 200); });
    QTimer::singleShot(int(seconds * 1000) + 10000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = thread_cpu() - cpu0;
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
    return {n / s, n * double(bytes) / s / 1e6, cpu * 1e3 / n};
}

// Reads exactly n bytes scattered over the iovecs (blocking), advancing them.
bool readv_full(int fd, iovec* iov, int count) {
    while (count > 0) {
        const ssize_t r = ::readv(fd, iov, std::min(count, 1024));
        if (r <= 0)
            return false;
        size_t left = size_t(r);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}

// The one-copy limit: same handshake, then each update read with blocking
// reads, the headers into a small buffer and each rectangle's pixel rows
// scattered straight into a 1920x1080 framebuffer by the kernel.
Figure run_plain(int port, double seconds, qint64 pixel_bytes) {
    using namespace bench_net;
    const int fd = connect_to("127.0.0.1", port);
    if (fd < 0)
        return {};
    char buf[64];
    const char none = 1, shared = 1;
    bool ok = read_full(fd, buf, 12) && write_full(fd, "RFB 003.008\n", 12) &&
              read_full(fd, buf, 2) && write_full(fd, &none, 1) && read_full(fd, buf, 4) &&
              write_full(fd, &shared, 1) && read_full(fd, buf, 24 + 5);
    const char request[10] = {
        3, 1, 0, 0, 0, 0, char(1920 >> 8), char(1920 & 0xff), char(1080 >> 8), char(1080 & 0xff)};
    const qint64 stride = qint64(RfbBenchServer::WIDTH) * 4;
    std::vector<char> fb(size_t(stride * RfbBenchServer::HEIGHT));
    std::vector<iovec> iov(RfbBenchServer::HEIGHT);
    auto u16 = [](const char* p) { return int(quint8(p[0]) << 8 | quint8(p[1])); };
    auto read_update = [&] {
        if (!read_full(fd, buf, 4))
            return false;
        for (int n = u16(buf + 2); n > 0; --n) {
            if (!read_full(fd, buf, 12))
                return false;
            const int x = u16(buf), y = u16(buf + 2), w = u16(buf + 4), h = u16(buf + 6);
            if (x + w > RfbBenchServer::WIDTH || y + h > RfbBenchServer::HEIGHT)
                return false;
            char* first = fb.data() + y * stride + qint64(x) * 4;
            int count = 0;
            if (w == RfbBenchServer::WIDTH) {
                iov[0] = {first, size_t(stride) * size_t(h)};
                count = 1;
            } else {
                for (int r = 0; r < h; ++r)
                    iov[size_t(count++)] = {first + r * stride, size_t(w) * 4};
            }
            if (!readv_full(fd, iov.data(), count))
                return false;
        }
        return true;
    };
    qint64 updates = 0;
    QElapsedTimer t;
    t.start();
    double cpu0 = 0;
    while (ok && t.nsecsElapsed() < qint64(seconds * 1e9)) {
        ok = write_full(fd, request, 10) && read_update();
        if (ok && updates++ == 0) {
            t.start();
            cpu0 = thread_cpu();
        }
    }
    const double cpu = thread_cpu() - cpu0;
    ::close(fd);
    if (updates < 2)
        return {};
    const double s = t.nsecsElapsed() / 1e9;
    const double n = double(updates - 1);
    return {n / s, n * double(pixel_bytes) / s / 1e6, cpu * 1e3 / n};
}

int serve(RfbBenchServer::Shape shape, double seconds) {
    RfbBenchServer server;
    server.set_update(RfbBenchServer::make_update(shape));
    if (!server.start()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    std::printf("port %d\n", server.port());
    std::fflush(stdout);
    ::usleep(useconds_t(seconds * 1e6));
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    std::string seconds_text = "3", serve_seconds_text = "60", rounds_text = "4";
    std::string connect_text, password_text, serve_text;
    std::string encoding_text = "auto", jpeg_text = "-1", compress_text = "-1";
    if (auto rc = bench::parse_args(
            argc, argv,
            "Without a mode: the client against a synthetic server in this process, for\n"
            "1 x 1920x1080, 32 strips and 510 tiles, next to the one-copy limit measured in\n"
            "the same run. --connect: the client against a running server (updates/s, MB/s\n"
            "of the whole desktop, CPU ms per update). --serve: only the synthetic server,\n"
            "on a loopback port printed on the first line, for other clients.",
            {{"connect", "HOST:PORT", "the client against a running server", &connect_text},
             {"password", "TEXT", "with --connect: the password a server asks for", &password_text},
             {"encoding", "NAME",
              "with --connect: auto, tight, zrle, hextile or raw preferred (default auto)",
              &encoding_text},
             {"jpeg", "Q", "with --connect: JPEG quality 0..9 (default none)", &jpeg_text},
             {"compress", "N", "with --connect: compression level 0..9 (default the server's)",
              &compress_text},
             {"serve", "SHAPE", "only run the synthetic server (full, strips or tiles)",
              &serve_text},
             {"serve-seconds", "S", "how long --serve runs", &serve_seconds_text},
             {"seconds", "S", "seconds per shape and side, or for --connect", &seconds_text},
             {"rounds", "N", "alternating rounds of client and limit", &rounds_text}}))
        return *rc;
    const auto seconds_value = bench::number(argv[0], "seconds", seconds_text, 1e-3, 1e6);
    const auto serve_seconds_value =
        bench::number(argv[0], "serve-seconds", serve_seconds_text, 1e-3, 1e7);
    const auto rounds_value = bench::whole(argv[0], "rounds", rounds_text, 1, 1000000);
    const auto jpeg_value = bench::whole(argv[0], "jpeg", jpeg_text, -1, 9);
    const auto compress_value = bench::whole(argv[0], "compress", compress_text, -1, 9);
    if (!seconds_value || !serve_seconds_value || !rounds_value || !jpeg_value || !compress_value)
        return 2;
    using Preferred = orvel_vnc::EncodingPrefs::Preferred;
    const std::pair<const char*, Preferred> names[] = {{"auto", Preferred::Auto},
                                                       {"tight", Preferred::Tight},
                                                       {"zrle", Preferred::Zrle},
                                                       {"hextile", Preferred::Hextile},
                                                       {"raw", Preferred::Raw}};
    orvel_vnc::EncodingPrefs prefs;
    prefs.jpeg_quality = int(*jpeg_value);
    prefs.compression_level = int(*compress_value);
    const auto named = std::find_if(std::begin(names), std::end(names),
                                    [&](const auto& n) { return encoding_text == n.first; });
    if (named == std::end(names)) {
        std::fprintf(stderr, "%s: --encoding wants auto, tight, zrle, hextile or raw, not '%s'\n",
                     argv[0], encoding_text.c_str());
        return 2;
    }
    prefs.preferred = named->second;
    const double seconds = *seconds_value, serve_seconds = *serve_seconds_value;
    const int rounds = int(*rounds_value);
    const QString connect = QString::fromStdString(connect_text);
    const QString password = QString::fromStdString(password_text);
    const QString serve_shape = QString::fromStdString(serve_text);
    if (!connect.isEmpty() && connect.lastIndexOf(QLatin1Char(':')) <= 0) {
        std::fprintf(stderr, "%s: --connect wants HOST:PORT, not '%s'\n", argv[0],
                     connect_text.c_str());
        return 2;
    }
    if (!serve_shape.isEmpty() && serve_shape != QLatin1String("full") &&
        serve_shape != QLatin1String("strips") && serve_shape != QLatin1String("tiles")) {
        std::fprintf(stderr, "%s: --serve wants full, strips or tiles, not '%s'\n", argv[0],
                     serve_text.c_str());
        return 2;
    }
    QCoreApplication app(argc, argv);
    platform::Engine engine(platform::Engine::ClockKind::Real);

    if (!serve_shape.isEmpty()) {
        const RfbBenchServer::Shape shape =
            serve_shape == QLatin1String("full")     ? RfbBenchServer::FULL
            : serve_shape == QLatin1String("strips") ? RfbBenchServer::STRIPS
                                                     : RfbBenchServer::TILES;
        return serve(shape, serve_seconds);
    }

    if (!connect.isEmpty()) {
        const int colon = connect.lastIndexOf(QLatin1Char(':'));
        const QString host = connect.left(colon);
        const int port = connect.mid(colon + 1).toInt();
        const Figure f = run_client(host, port, seconds, 0, password, &prefs);
        std::printf("external %s: client %.1f updates/s, %.1f MB/s (full-desktop equivalent), "
                    "%.3f CPU ms/update\n",
                    qPrintable(connect), f.updates_per_s, f.mb_per_s, f.cpu_ms_per_update);
        return 0;
    }

    RfbBenchServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    const qint64 pixel_bytes = qint64(RfbBenchServer::WIDTH) * RfbBenchServer::HEIGHT * 4;
    std::printf("%-22s %12s %11s %10s %12s %11s %10s %7s\n", "shape", "client upd/s", "client MB/s",
                "client ms", "limit upd/s", "limit MB/s", "limit ms", "ratio");
    const struct {
        RfbBenchServer::Shape shape;
        const char* name;
    } shapes[] = {{RfbBenchServer::FULL, "1 x 1920x1080"},
                  {RfbBenchServer::STRIPS, "32 strips 1920x34"},
                  {RfbBenchServer::TILES, "510 tiles 64x64"}};
    // Warm-up: the first connection pays for page faults and allocator growth.
    server.set_update(RfbBenchServer::make_update(RfbBenchServer::FULL));
    run_client(QStringLiteral("127.0.0.1"), server.port(), 0.5, pixel_bytes);
    run_plain(server.port(), 0.5, pixel_bytes);
    for (const auto& s : shapes) {
        int rects = 0;
        const QByteArray update = RfbBenchServer::make_update(s.shape, &rects);
        server.set_update(update);
        // Client and limit alternate, so drift hits both alike.
        Figure client, limit;
        // CPU ms per update: the reading thread's user + system time.
        for (int round = 0; round < rounds; ++round) {
            const Figure c = run_client(QStringLiteral("127.0.0.1"), server.port(),
                                        seconds / rounds, pixel_bytes);
            ::usleep(50000);
            const Figure l = run_plain(server.port(), seconds / rounds, pixel_bytes);
            ::usleep(50000);
            client.updates_per_s += c.updates_per_s / rounds;
            client.mb_per_s += c.mb_per_s / rounds;
            client.cpu_ms_per_update += c.cpu_ms_per_update / rounds;
            limit.updates_per_s += l.updates_per_s / rounds;
            limit.mb_per_s += l.mb_per_s / rounds;
            limit.cpu_ms_per_update += l.cpu_ms_per_update / rounds;
        }
        char name[64];
        std::snprintf(name, sizeof name, "%s (%d)", s.name, rects);
        std::printf("%-22s %12.1f %11.1f %10.3f %12.1f %11.1f %10.3f %7.2f\n", name,
                    client.updates_per_s, client.mb_per_s, client.cpu_ms_per_update,
                    limit.updates_per_s, limit.mb_per_s, limit.cpu_ms_per_update,
                    limit.updates_per_s > 0 ? client.updates_per_s / limit.updates_per_s : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
