// quib-serve as a host and a scanner meet it, on loopback only: its
// heartbeat, its service message, the package pushed over ZOLM after a
// service request, stdin lines relayed, what the host sends printed.
#include "network_scanners/discovery.h"
#include "quib_host/quib_data_unpacker.h"
#include "quib_host/service_request.h"
#include "support/private_network.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;
namespace discovery = network_scanners::discovery;

namespace {

const QString QUIB_SERVE = QStringLiteral(QUIB_SERVE_PATH);

QString example(const QString& name) {
    return qEnvironmentVariable("TUVI_TEST_SOURCE_DIR") + u"/examples/quibs/"_s + name;
}

struct Datagram {
    QByteArray data;
    QHostAddress from;
    quint16 port = 0;
};

// The next datagram on the socket, waiting up to a few seconds.
std::optional<Datagram> next(QUdpSocket& socket) {
    if (!socket.hasPendingDatagrams() &&
        !QTest::qWaitFor([&] { return socket.hasPendingDatagrams(); }, 5000))
        return std::nullopt;
    Datagram d;
    d.data.resize(int(socket.pendingDatagramSize()));
    socket.readDatagram(d.data.data(), d.data.size(), &d.from, &d.port);
    return d;
}

} // namespace

class TstQuibServe : public QObject {
    Q_OBJECT
  private slots:
    void usage_data();
    void usage();
    void help_is_whole();
    void serves_a_host();
    void throttled_push_keeps_lines_after_the_package();
    void no_network_to_broadcast_on();

  private:
    QByteArray run_to_end(const QStringList& args, int* code);
};

void TstQuibServe::usage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString remote = example(u"media_remote"_s);
    QTest::newRow("no DIR") << QStringList() << 2 << u"quib-serve: no DIR given"_s;
    QTest::newRow("unknown option")
        << QStringList{remote, u"--fast"_s} << 2 << u"quib-serve: unknown option: --fast"_s;
    QTest::newRow("missing value")
        << QStringList{remote, u"--port"_s} << 2 << u"quib-serve: --port needs a value"_s;
    QTest::newRow("bad port") << QStringList{remote, u"--port"_s, u"70000"_s} << 2
                              << u"quib-serve: not a UDP port: 70000"_s;
    QTest::newRow("bad address") << QStringList{remote, u"--announce-to"_s, u"example.org"_s} << 2
                                 << u"quib-serve: not an IPv4 address[:port]: example.org"_s;
    QTest::newRow("bad address port")
        << QStringList{remote, u"--announce-to"_s, u"127.0.0.1:0"_s} << 2
        << u"quib-serve: not an IPv4 address[:port]: 127.0.0.1:0"_s;
    QTest::newRow("bad rate") << QStringList{remote, u"--rate"_s, u"0"_s} << 2
                              << u"quib-serve: not a rate in bytes per second: 0"_s;
    QTest::newRow("two DIRs") << QStringList{remote, remote} << 2
                              << u"quib-serve: more than one DIR: "_s + remote;
    QTest::newRow("not a directory")
        << QStringList{u"/nonexistent/quib"_s, u"--announce-to"_s, u"127.0.0.1:9"_s} << 1
        << u"quib-serve: /nonexistent/quib: not a directory"_s;
    QTest::newRow("no quib.ui") << QStringList{example(QString()), u"--announce-to"_s,
                                               u"127.0.0.1:9"_s}
                                << 1
                                << u"quib-serve: "_s + example(QString()) +
                                       u": no quib.ui at its top"_s;
}

QByteArray TstQuibServe::run_to_end(const QStringList& args, int* code) {
    QProcess p;
    p.start(QUIB_SERVE, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        *code = -1;
    } else {
        *code = p.exitCode();
    }
    return p.readAllStandardError();
}

void TstQuibServe::usage() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    int got = 0;
    const QByteArray err = run_to_end(args, &got);
    QCOMPARE(got, code);
    QCOMPARE(QString::fromUtf8(err).split(u'\n').first(), message);
    if (code == 2)
        QVERIFY(err.contains("usage: quib-serve DIR"));
}

// --help prints the whole text on standard output, each line ended, exit codes last.
void TstQuibServe::help_is_whole() {
    for (const QString& flag : {u"--help"_s, u"-h"_s}) {
        QProcess p;
        p.start(QUIB_SERVE, {flag});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY(out.startsWith("usage: quib-serve DIR"));
        QVERIFY2(out.endsWith(".\n"), out.right(40).constData());
        QVERIFY(out.contains("\nExit codes: 0 when stopped by Ctrl-C or SIGTERM, 1 on an error, 2 "
                             "on bad usage.\n"));
        QVERIFY(p.readAllStandardError().isEmpty());
    }
}

void TstQuibServe::serves_a_host() {
    // The scanner's side and the host's UDP side, one socket each, and the host's TCP port.
    QUdpSocket scanner, host_udp;
    QVERIFY(scanner.bind(QHostAddress::LocalHost, 0));
    QVERIFY(host_udp.bind(QHostAddress::LocalHost, 0));
    QTcpServer host;
    QVERIFY(host.listen(QHostAddress::LocalHost, 0));

    QProcess serve;
    serve.start(QUIB_SERVE, {example(u"media_remote"_s), u"--announce-to"_s,
                             u"127.0.0.1:"_s + QString::number(scanner.localPort()), u"--name"_s,
                             u"Living room"_s});
    QVERIFY(serve.waitForStarted());
    auto cleanup = qScopeGuard([&] {
        serve.terminate();
        serve.waitForFinished(5000);
    });

    // Heartbeats, one a second, from the access point's port.
    const auto beat = next(scanner);
    QVERIFY(beat);
    QVERIFY(discovery::is_heartbeat(discovery::datagram_text(beat->data)));
    const quint16 ap_port = beat->port;

    // The scanner's two request datagrams get one service message.
    for (const QByteArray& d : discovery::heartbeat_reply())
        scanner.writeDatagram(d, QHostAddress::LocalHost, ap_port);
    std::optional<Datagram> info;
    while ((info = next(scanner)) &&
           discovery::is_heartbeat(discovery::datagram_text(info->data))) {
    }
    QVERIFY(info);
    const QString text = discovery::datagram_text(info->data);
    QVERIFY2(discovery::is_service_message(text), qPrintable(text));
    const discovery::ServiceInfo parsed = discovery::parse_service_message(text);
    QCOMPARE(parsed.desc, u"Living room"_s);
    QVERIFY(parsed.has_host && !parsed.host.isEmpty());
    QVERIFY(parsed.has_icon);
    QVERIFY(discovery::decode_icon(parsed.icon_base64));

    // Both forms of the host's service request: one connection, the package over ZOLM.
    const quib_host::ServiceRequest request{host.serverPort(), host_udp.localPort(), u"default"_s};
    host_udp.writeDatagram(quib_host::service_request_text(request.tcp_port, request.udp_port),
                           QHostAddress::LocalHost, ap_port);
    host_udp.writeDatagram(quib_host::service_request_binary(request.tcp_port, request.udp_port),
                           QHostAddress::LocalHost, ap_port);
    QVERIFY(QTest::qWaitFor([&] { return host.hasPendingConnections(); }, 5000));
    QTcpSocket* link = host.nextPendingConnection();
    QByteArray got;
    auto read_until = [&](auto done) {
        return QTest::qWaitFor(
            [&] {
                got += link->readAll();
                return done();
            },
            5000);
    };
    QVERIFY(read_until([&] { return got.contains('\n'); }));
    const QByteArray command = got.left(got.indexOf('\n'));
    QVERIFY2(command.startsWith("/load_quib "), command.constData());
    const qsizetype size = command.mid(11).toLongLong();
    QVERIFY(size > 1024);
    QVERIFY(read_until([&] { return got.size() >= command.size() + 1 + size; }));
    QCOMPARE(got.size(), command.size() + 1 + size);
    QTemporaryDir out;
    quib_host::QuibDataUnpacker unpacker(got.mid(command.size() + 1), out.path());
    for (int i = 0; i < 100 && unpacker.work() < 1.0; ++i) {
    }
    QVERIFY(unpacker.error().isEmpty());
    QCOMPARE(unpacker.written(), (QStringList{u"icon.png"_s, u"quib.js"_s, u"quib.ui"_s}));
    QFile js(example(u"media_remote/quib.js"_s));
    QVERIFY(js.open(QIODevice::ReadOnly));
    QFile unpacked_js(out.filePath(u"quib.js"_s));
    QVERIFY(unpacked_js.open(QIODevice::ReadOnly));
    QCOMPARE(unpacked_js.readAll(), js.readAll());
    QVERIFY(!host.hasPendingConnections());

    // A typed line goes to the host; what the host sends comes out on stdout.
    serve.write("/set_var mode full\n");
    got.clear();
    QVERIFY(read_until([&] { return got.contains('\n'); }));
    QCOMPARE(got, "/set_var mode full\n"_ba);
    link->write("play");
    QByteArray out_text;
    QVERIFY(QTest::qWaitFor(
        [&] {
            out_text += serve.readAllStandardOutput();
            return out_text.contains('\n');
        },
        5000));
    QCOMPARE(out_text, "play\n"_ba);

    // SIGTERM ends it cleanly.
    cleanup.dismiss();
    serve.terminate();
    QVERIFY(serve.waitForFinished(5000));
    QCOMPARE(serve.exitStatus(), QProcess::NormalExit);
    QCOMPARE(serve.exitCode(), 0);
    QVERIFY(QString::fromUtf8(serve.readAllStandardError()).contains(u"package of "_s));
}

void TstQuibServe::throttled_push_keeps_lines_after_the_package() {
    QUdpSocket scanner, host_udp;
    QVERIFY(scanner.bind(QHostAddress::LocalHost, 0));
    QVERIFY(host_udp.bind(QHostAddress::LocalHost, 0));
    QTcpServer host;
    QVERIFY(host.listen(QHostAddress::LocalHost, 0));
    QProcess serve;
    // 20 kB/s: 2000 bytes every 0.1 s, the package in about 0.4 s.
    serve.start(QUIB_SERVE,
                {example(u"media_remote"_s), u"--announce-to"_s,
                 u"127.0.0.1:"_s + QString::number(scanner.localPort()), u"--rate"_s, u"20000"_s});
    QVERIFY(serve.waitForStarted());
    auto cleanup = qScopeGuard([&] {
        serve.terminate();
        serve.waitForFinished(5000);
    });
    const auto beat = next(scanner);
    QVERIFY(beat);
    host_udp.writeDatagram(quib_host::service_request_text(host.serverPort(), host_udp.localPort()),
                           QHostAddress::LocalHost, beat->port);
    QVERIFY(QTest::qWaitFor([&] { return host.hasPendingConnections(); }, 5000));
    QTcpSocket* link = host.nextPendingConnection();
    QByteArray got;
    QVERIFY(QTest::qWaitFor(
        [&] {
            got += link->readAll();
            return got.contains('\n');
        },
        5000));
    const QByteArray command = got.left(got.indexOf('\n'));
    const qsizetype size = command.mid(11).toLongLong();
    QVERIFY(size > 4000);
    // Mid-push: what arrived is a part; a line typed now waits for the rest.
    QVERIFY(got.size() < command.size() + 1 + size);
    serve.write("/log_notice typed early\n");
    QVERIFY(QTest::qWaitFor(
        [&] {
            got += link->readAll();
            return got.endsWith('\n') && got.size() > command.size() + 1 + size;
        },
        5000));
    QCOMPARE(got.mid(command.size() + 1 + size), "/log_notice typed early\n"_ba);
    QTemporaryDir out;
    quib_host::QuibDataUnpacker unpacker(got.mid(command.size() + 1, size), out.path());
    for (int i = 0; i < 100 && unpacker.work() < 1.0; ++i) {
    }
    QVERIFY(unpacker.error().isEmpty());
    QCOMPARE(unpacker.written().size(), 3);
}

void TstQuibServe::no_network_to_broadcast_on() {
    // Without --announce-to the heartbeats go to the local networks' broadcast
    // addresses: only where there are none may a test start it so.
    if (!tuvi_test::in_private_namespace())
        QSKIP("not inside a private network namespace: it would broadcast on the host's networks");
    QProcess serve;
    serve.start(QUIB_SERVE, {example(u"media_remote"_s)});
    QVERIFY(serve.waitForStarted());
    // The first heartbeat's warning comes before the line that says what it serves.
    QByteArray err;
    QVERIFY(QTest::qWaitFor(
        [&] {
            err += serve.readAllStandardError();
            return err.contains("give --announce-to") &&
                   err.contains("heartbeats to the local broadcast addresses");
        },
        5000));
    QCOMPARE(err.count("no IPv4 network to broadcast on"), 1);
    serve.terminate();
    QVERIFY(serve.waitForFinished(5000));
    QCOMPARE(serve.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TstQuibServe)
#include "tst_quib_serve.moc"
