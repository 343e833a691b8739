// Control lines from a vJoy feeder server through the real client: its
// connection splits the bytes and the client handles every line. Input: byte 0
// picks a chunk size, byte 1 the line cap, the rest is the stream. Checks, besides survival: the
// lines equal a one-pass reference split of the whole stream; the same bytes fed
// whole and in chunks give the same lines and leave the client in the same
// state (ids, ports, controllers and the router's ports). Byte 1 gives the line
// cap (0: the real one), so overlong lines are reached with small inputs.
#include "data_router/data_router.h"
#include "platform/engine.h"
#include "vjoyctrl/connection.h"
#include "vjoyctrl/line_splitter.h"
#include "vjoyctrl/vjoy_client.h"

#include <QApplication>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using vjoyctrl::Connection;
using vjoyctrl::LineSplitter;
using vjoyctrl::VjoyClient;

namespace {
void check(bool ok) {
    if (!ok)
        std::abort();
}

struct World {
    World() {
        static int argc = 1;
        static char name[] = "vjoy_lines_fuzzer";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The offscreen platform's notes on every window made would drown the findings.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtFatalMsg || type == QtCriticalMsg)
                std::fprintf(stderr, "%s\n", qPrintable(text));
        });
        app = std::make_unique<QApplication>(argc, argv);
        engine = std::make_unique<platform::Engine>(platform::Engine::ClockKind::Test);
        root.setObjectName(QStringLiteral("root"));
        router = new data_router::DataRouter(&root);
    }
    std::unique_ptr<QApplication> app;
    std::unique_ptr<platform::Engine> engine;
    QObject root;
    data_router::DataRouter* router = nullptr;
};

World& world() {
    static World* w = new World;
    return *w;
}

// Lines of the stream in one pass: LF-terminated, one CR before the LF dropped,
// empty, overlong (as received) and invalid UTF-8 lines left out.
QStringList reference_lines(const QByteArray& stream, qsizetype max_line) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype lf; (lf = stream.indexOf('\n', start)) >= 0; start = lf + 1) {
        QByteArray line = stream.mid(start, lf - start);
        if (line.size() > max_line)
            continue;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(line);
        if (!decoder.hasError())
            out << text;
    }
    return out;
}

struct Outcome {
    QStringList lines;
    QStringList state;
    bool operator==(const Outcome&) const = default;
};

// Runs io ticks until a tick takes nothing more.
void drain(Connection* c) {
    for (;;) {
        const qsizetype before = c->pending_bytes();
        c->poll();
        if (c->pending_bytes() == before)
            return;
    }
}

Outcome run(const QByteArray& stream, qsizetype chunk, qsizetype max_line) {
    World& w = world();
    Outcome out;
    auto* client = new VjoyClient;
    client->setParent(&w.root);
    client->ready();
    client->connection()->set_max_line(max_line);
    QObject::connect(client->connection(), &Connection::message_received,
                     [&out](const QString& line) { out.lines << line; });
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        client->connection()->feed(stream.mid(at, chunk));
        drain(client->connection());
    }
    w.engine->advance(
        0.1); // the update period passes: packets are made (there is no server to get them)

    out.state << QString::number(client->client_id()) << QString::number(client->server_udp_port())
              << client->server_hostname() << QString::number(client->controllers().size());
    check(client->controllers().isEmpty() ||
          client->controllers().size() == vjoyctrl::NUM_CONTROLLERS);
    for (auto* port : w.router->get_input_ports())
        out.state << QStringLiteral("in ") + port->get_port_path();
    for (auto* port : w.router->get_output_ports())
        out.state << QStringLiteral("out ") + port->get_port_path() + QLatin1Char('=') +
                         port->get_data().toString();

    client->kill();
    w.engine->flush_end_of_frame();
    check(w.router->get_input_ports().isEmpty() && w.router->get_output_ports().isEmpty());
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    world();
    if (size < 2 || size > 1 << 20)
        return 0;
    const qsizetype max_line = data[1] == 0 ? LineSplitter::DEFAULT_MAX_LINE : data[1];
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    // At most 256 chunks: byte-sized ones on short streams only, to keep runs fast.
    const qsizetype chunk =
        std::max<qsizetype>(1 + (data[0] % 64) * (data[0] % 64), stream.size() / 256);

    const Outcome whole = run(stream, stream.size() + 1, max_line);
    check(whole.lines == reference_lines(stream, max_line));
    const Outcome chunked = run(stream, chunk, max_line);
    check(chunked == whole);
    return 0;
}
