// RFB probing on loopback: port tester, host scanner, server scanner.
#include "network_scanners/local_addresses.h"
#include "network_scanners/network_scanner_service.h"
#include "network_scanners/network_scanners.h"
#include "network_scanners/probe_memory.h"
#include "network_scanners/rfb_host_scanner.h"
#include "network_scanners/rfb_server_scanner.h"
#include "network_scanners/tcp_port_tester.h"
#include "support/core_fixture.h"
#include "support/private_network.h"

#include <QNetworkInterface>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace network_scanners;

namespace {

// Loopback address that the RFB server scanner never probes, so parallel tests
// and real servers on 127.0.0.1 do not interfere.
const QString HOST = QStringLiteral("127.0.0.2");

// Steps the engine clock one check tick at a time, with the socket events that
// arrived in between, until done(). A probe still connecting only holds its
// tester, so no tick depends on how soon the network answers; the wall-time
// limit is only a guard.
template <class Pred> bool pump(tuvi_test::CoreFixture& f, Pred done) {
    return QTest::qWaitFor(
        [&] {
            if (done())
                return true;
            f.engine().advance(TcpPortTester::CHECK_INTERVAL);
            return done();
        },
        30000);
}

// Waits until the connection attempt of the host's tester has its outcome.
bool attempt_settled(RfbHostScanner& host) {
    auto* socket = host.findChild<QTcpSocket*>();
    return socket && QTest::qWaitFor(
                         [&] {
                             const auto state = socket->state();
                             return state != QAbstractSocket::ConnectingState &&
                                    state != QAbstractSocket::HostLookupState;
                         },
                         30000);
}

std::unique_ptr<QTcpServer> listen_on(const QString& address, quint16 port) {
    auto s = std::make_unique<QTcpServer>();
    if (!s->listen(QHostAddress(address), port))
        return nullptr;
    return s;
}

// Holds every free file descriptor below a lowered limit until destroyed.
class NoFreeDescriptors {
  public:
    NoFreeDescriptors() {
        getrlimit(RLIMIT_NOFILE, &mSaved);
        rlimit low = mSaved;
        low.rlim_cur = std::min<rlim_t>(mSaved.rlim_cur, 512);
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;)
            mFds.push_back(fd);
    }
    ~NoFreeDescriptors() {
        for (int fd : mFds)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &mSaved);
    }

  private:
    rlimit mSaved{};
    std::vector<int> mFds;
};

// An RFB server's first step: it sends its version to every client it accepts,
// then records what each client sends and when it goes. A refusing one answers
// as a server that refuses the address does, and closes at once.
class FakeRfbServer {
  public:
    explicit FakeRfbServer(quint16 port, bool refusing = false) {
        if (!mServer.listen(QHostAddress(HOST), port))
            return;
        QObject::connect(&mServer, &QTcpServer::newConnection, [this, refusing] {
            while (QTcpSocket* s = mServer.nextPendingConnection()) {
                ++mAccepted;
                if (refusing) {
                    s->write(QByteArray("RFB 003.003\n\0\0\0\0\0\0\0\x1a", 20) +
                             "Too many security failures");
                    s->disconnectFromHost();
                    continue;
                }
                s->write("RFB 003.008\n");
                QObject::connect(s, &QTcpSocket::readyRead,
                                 [this, s] { mReceived += s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, [this] { ++mEnded; });
                QObject::connect(s, &QAbstractSocket::errorOccurred, [this, s] {
                    if (s->state() != QAbstractSocket::ConnectedState)
                        ++mEnded;
                });
            }
        });
    }
    bool listening() const { return mServer.isListening(); }
    int accepted() const { return mAccepted; }
    // Connections the client closed or reset.
    int ended() const { return mEnded; }
    QByteArray received() const { return mReceived; }

  private:
    QTcpServer mServer;
    int mAccepted = 0;
    int mEnded = 0;
    QByteArray mReceived;
};

// Scans the host once, with a probe memory on `path`, until the tester has passed
// port 5901.
QList<QVariantMap> scan_once(tuvi_test::CoreFixture& f, const QString& path,
                             network_scanners::WallClock clock, int* reported_in_scan_host) {
    ProbeMemory memory(path, clock);
    RfbHostScanner host;
    host.set_probe_memory(&memory);
    QList<QVariantMap> records;
    QObject::connect(&host, &RfbHostScanner::service_discovered,
                     [&](const QVariantMap& r) { records << r; });
    host.scan_host(HOST);
    if (reported_in_scan_host)
        *reported_in_scan_host = int(records.size());
    pump(f, [&] { return host.current_port() > 5901; });
    return records;
}

} // namespace

class TstRfbScanner : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { network_scanners::register_scenes(); }
    void cleanup() { set_local_network({}); }
    void tester_reports_open_and_closed();
    void tester_that_cannot_start_removes_itself_data();
    void tester_that_cannot_start_removes_itself();
    void tester_without_a_free_socket_fails();
    void refused_ports_are_probed_one_per_tick();
    void scanner_hosts_of_one_network();
    void two_servers_on_one_host();
    void probing_stops_after_the_last_port();
    void scanner_hosts_from_injected_addresses();
    void probe_sends_nothing_and_closes();
    void answered_server_is_not_probed_again_until_the_memory_runs_out();
    void each_port_once_per_scan();
    void remembered_server_is_reported_after_the_scan_started();
    void server_that_closes_at_once_is_found_and_remembered();
};

void TstRfbScanner::tester_reports_open_and_closed() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    auto server = listen_on(HOST, 0);
    QVERIFY(server);
    const int open_port = server->serverPort();
    auto closed = listen_on(HOST, 0);
    QVERIFY(closed);
    const int closed_port = closed->serverPort();
    closed.reset(); // nothing listens there now

    TcpPortTester tester;
    QCOMPARE(tester.check_status_timer()->objectName(), QStringLiteral("check_status_timer"));
    QSignalSpy open(&tester, &TcpPortTester::port_open);
    QSignalSpy shut(&tester, &TcpPortTester::port_closed);
    tester.test(HOST, open_port);
    QCOMPARE(open.count() + shut.count(), 0); // never reported before a tick
    QVERIFY(pump(f, [&] { return open.count() + shut.count() > 0; }));
    QCOMPARE(open.count(), 1);
    QCOMPARE(open[0][0].toInt(), open_port);
    f.engine().advance(0.5); // reported once
    QCOMPARE(open.count(), 1);

    tester.test(HOST, closed_port);
    QVERIFY(pump(f, [&] { return shut.count() > 0; }));
    QCOMPARE(shut[0][0].toInt(), closed_port);
    QCOMPARE(open.count(), 1);
    QVERIFY(!tester.failed());
}

void TstRfbScanner::tester_that_cannot_start_removes_itself_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("not an address") << QStringLiteral("no.such.host") << 5900;
    QTest::newRow("port above 65535") << HOST << 65536;
}

void TstRfbScanner::tester_that_cannot_start_removes_itself() {
    QFETCH(QString, address);
    QFETCH(int, port);
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    QObject parent;
    QPointer<TcpPortTester> tester = new TcpPortTester;
    tester->setParent(&parent);
    QSignalSpy shut(tester.data(), &TcpPortTester::port_closed);
    int retries = 0;
    // A listener that tests the next port at once must not recurse.
    connect(tester.data(), &TcpPortTester::port_closed, &parent, [&](int p) {
        ++retries;
        tester->test(address, p + 1);
    });
    tester->test(address, port);
    QCOMPARE(shut.count(), 1);
    QCOMPARE(retries, 1);
    QVERIFY(tester->failed());
    QVERIFY(parent.children().isEmpty());
    f.engine().flush_end_of_frame();
    QVERIFY(!tester);
}

void TstRfbScanner::two_servers_on_one_host() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    auto s0 = listen_on(HOST, 5900);
    auto s1 = listen_on(HOST, 5901);
    if (!s0 || !s1)
        QSKIP("ports 5900/5901 are taken on this machine (run inside a private network namespace)");
    RfbHostScanner host;
    QSignalSpy records(&host, &RfbHostScanner::service_discovered);
    host.scan_host(HOST);
    QCOMPARE(host.current_port(), 5900);
    // Probing goes on past the open ports, one port after another.
    QVERIFY(pump(f, [&] { return host.current_port() >= 5904; }));
    QCOMPARE(records.count(), 2);
    const QVariantMap r0 = records[0][0].toMap();
    const QVariantMap r1 = records[1][0].toMap();
    QCOMPARE(r0.value(QStringLiteral("url")).toString(), QStringLiteral("rfb://127.0.0.2:0"));
    QCOMPARE(r1.value(QStringLiteral("url")).toString(), QStringLiteral("rfb://127.0.0.2:1"));
    QCOMPARE(r0.value(QStringLiteral("name")).toString(), QStringLiteral("RFB Server :0"));
    QCOMPARE(r1.value(QStringLiteral("name")).toString(), QStringLiteral("RFB Server :1"));
    QCOMPARE(r1.value(QStringLiteral("desc")).toString(),
             QStringLiteral("RFB Server\nURL: rfb://127.0.0.2:1"));
    QCOMPARE(r1.value(QStringLiteral("host")).toString(), HOST);
    QVERIFY(!r0.value(QStringLiteral("icon")).value<QImage>().isNull());
}

void TstRfbScanner::probing_stops_after_the_last_port() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    auto server = listen_on(HOST, 65535);
    if (!server)
        QSKIP("port 65535 is taken on this machine");
    RfbHostScanner host;
    QSignalSpy records(&host, &RfbHostScanner::service_discovered);
    // Reach the end of the port range through the tester's own reports.
    auto* tester = host.findChild<TcpPortTester*>();
    QVERIFY(!tester);
    host.scan_host(HOST);
    tester = host.findChild<TcpPortTester*>();
    QVERIFY(tester);
    tester->test(HOST, 65534);
    QVERIFY(pump(f, [&] { return records.count() == 1; }));
    QCOMPARE(records[0][0].toMap().value(QStringLiteral("url")).toString(),
             QStringLiteral("rfb://127.0.0.2:59635"));
    f.engine().advance(0.5);
    QCOMPARE(host.current_port(), 0);
    QVERIFY(tester->check_status_timer()->is_stopped());
}

void TstRfbScanner::scanner_hosts_from_injected_addresses() {
    // Addresses outside the scanned ranges: only 127.0.0.1 is probed.
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    set_local_network({[] {
                           return QStringList{QStringLiteral("10.0.0.5"),
                                              QStringLiteral("172.16.1.2"),
                                              QStringLiteral("127.0.0.1")};
                       },
                       {}});
    RfbServerScanner scanner;
    scanner.ready();
    const QObjectList hosts = scanner.hosts_node()->children();
    QCOMPARE(hosts.size(), 1);
    QCOMPARE(hosts[0]->objectName(), QStringLiteral("127.0.0.1"));
    QCOMPARE(qobject_cast<RfbHostScanner*>(hosts[0])->current_port(), 5900);
}

void TstRfbScanner::tester_without_a_free_socket_fails() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    RfbHostScanner host;
    QSignalSpy failed(&host, &RfbHostScanner::probe_failed);
    {
        NoFreeDescriptors exhausted;
        host.scan_host(HOST);
    }
    QCOMPARE(failed.count(), 1);
    QCOMPARE(
        failed[0][0].toString(),
        QStringLiteral("scan_host(): Unable to test port 5900 of 127.0.0.2: Out of resources"));
    QCOMPARE(host.current_port(), 0); // no further port of that host
    QCoreApplication::processEvents();
    f.engine().advance(TcpPortTester::CHECK_INTERVAL * 20); // ticks pass: nothing is retried
    QCOMPARE(failed.count(), 1);
    QCOMPARE(host.current_port(), 0);
}

void TstRfbScanner::refused_ports_are_probed_one_per_tick() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    RfbHostScanner host;
    host.scan_host(HOST);
    // Once the refusal has arrived, nothing moves on without a tick.
    QVERIFY(attempt_settled(host));
    QCoreApplication::processEvents();
    QCOMPARE(host.current_port(), 5900);
    f.engine().advance(TcpPortTester::CHECK_INTERVAL);
    QCOMPARE(host.current_port(), 5901);
    // One port per tick at most, however soon the refusals come.
    QVERIFY(attempt_settled(host));
    f.engine().advance(TcpPortTester::CHECK_INTERVAL * 3);
    QVERIFY(host.current_port() <= 5904);
    QVERIFY(host.current_port() >= 5902);
}

void TstRfbScanner::scanner_hosts_of_one_network() {
    if (!tuvi_test::in_private_namespace())
        QSKIP("probes 192.168.1.x: needs a private network namespace (run through tools/test or "
              "netns-run)");
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    set_local_network(
        {[] {
             return QStringList{QStringLiteral("192.168.1.17"), QStringLiteral("192.168.1.30")};
         },
         {}});
    RfbServerScanner scanner;
    scanner.ready();
    const QObjectList hosts = scanner.hosts_node()->children();
    QCOMPARE(hosts.size(), 255);
    QCOMPARE(hosts[0]->objectName(), QStringLiteral("127.0.0.1"));
    for (int i = 1; i <= 254; ++i)
        QCOMPARE(hosts[i]->objectName(), QStringLiteral("192.168.1.") + QString::number(i));
    // Here 192.168.1.x has no route: every such probe fails to start, logged once.
    f.engine().advance(TcpPortTester::CHECK_INTERVAL * 2);
    QCOMPARE(scanner.pending_hosts(), 0);
    QCOMPARE(f.log_texts(),
             QStringList{QStringLiteral(
                 "scan_host(): Unable to test port 5900 of 192.168.1.1: Network unreachable")});
    QCOMPARE(f.log().first().source, &scanner);
    for (int i = 1; i <= 254; ++i)
        QCOMPARE(qobject_cast<RfbHostScanner*>(hosts[i])->current_port(), 0);
    QVERIFY(qobject_cast<RfbHostScanner*>(hosts[0])->current_port() >= 5900);
}

void TstRfbScanner::probe_sends_nothing_and_closes() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    FakeRfbServer server(5900);
    if (!server.listening())
        QSKIP("port 5900 is taken on this machine (run inside a private network namespace)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etc/rfb_probe_memory.json"));
    const QList<QVariantMap> records = scan_once(f, path, {}, nullptr);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].value(QStringLiteral("url")).toString(),
             QStringLiteral("rfb://127.0.0.2:0"));
    // One connection, nothing sent on it, and it is gone once the scan moved on.
    QVERIFY(QTest::qWaitFor([&] { return server.ended() > 0; }, 5000));
    QCOMPARE(server.accepted(), 1);
    QCOMPARE(server.ended(), 1);
    QCOMPARE(server.received(), QByteArray());
    // The answer is in the file, at the system's time.
    ProbeMemory after(path, {});
    QVERIFY(after.is_fresh(HOST, 5900));
    QVERIFY(!after.is_fresh(HOST, 5901));
}

void TstRfbScanner::answered_server_is_not_probed_again_until_the_memory_runs_out() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    FakeRfbServer server(5900);
    if (!server.listening())
        QSKIP("port 5900 is taken on this machine (run inside a private network namespace)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etc/rfb_probe_memory.json"));
    qint64 now = 1767000000000;
    auto clock = [&] { return now; };
    // Scans of starts in a row: each finds the server; it is connected to while
    // the memory of its last answer has run out.
    struct Start {
        qint64 at_ms;
        int accepted;
    };
    const Start starts[] = {{0, 1},
                            {1000, 1},
                            {ProbeMemory::HOLD_MS - 1, 1},
                            {ProbeMemory::HOLD_MS, 2},
                            {ProbeMemory::HOLD_MS + 60000, 2},
                            {2 * ProbeMemory::HOLD_MS, 3}};
    for (const Start& start : starts) {
        now = 1767000000000 + start.at_ms;
        int early = -1;
        const QList<QVariantMap> records = scan_once(f, path, clock, &early);
        const QString row = QStringLiteral("start at %1 ms").arg(start.at_ms);
        QVERIFY2(early == 0, qPrintable(row)); // reported at a tick, never inside scan_host
        QVERIFY2(records.size() == 1, qPrintable(row));
        QCOMPARE(records[0].value(QStringLiteral("url")).toString(),
                 QStringLiteral("rfb://127.0.0.2:0"));
        QCOMPARE(records[0].value(QStringLiteral("name")).toString(),
                 QStringLiteral("RFB Server :0"));
        QCoreApplication::processEvents();
        QVERIFY2(server.accepted() == start.accepted, qPrintable(row));
    }
}

void TstRfbScanner::each_port_once_per_scan() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    FakeRfbServer server(5900);
    if (!server.listening())
        QSKIP("port 5900 is taken on this machine (run inside a private network namespace)");
    QTemporaryDir dir;
    ProbeMemory memory(dir.filePath(QStringLiteral("etc/rfb_probe_memory.json")), {});
    // Two host scanners of one scan on the same address.
    RfbHostScanner a, b;
    a.set_probe_memory(&memory);
    b.set_probe_memory(&memory);
    QSignalSpy ra(&a, &RfbHostScanner::service_discovered);
    QSignalSpy rb(&b, &RfbHostScanner::service_discovered);
    a.scan_host(HOST);
    b.scan_host(HOST);
    QVERIFY(pump(f, [&] { return a.current_port() > 5902 && b.current_port() > 5902; }));
    QCOMPARE(ra.count() + rb.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(server.accepted(), 1);
}

void TstRfbScanner::remembered_server_is_reported_after_the_scan_started() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    set_local_network({[] { return QStringList{}; }, {}});
    const qint64 now = 1767000000000;
    network_scanners::set_probe_clock([&] { return now; });
    {
        QVERIFY(ProbeMemory::default_path().startsWith(f.data_dir() + QStringLiteral("etc/")));
        ProbeMemory m(ProbeMemory::default_path(), [&] { return now - 1000; });
        m.answered(QStringLiteral("127.0.0.1"), 5900);
    }
    NetworkScannerService service;
    service.add_scanner(scenes::RFB_SERVER_SCANNER);
    QStringList events;
    connect(&service, &NetworkScannerService::scan_started, this,
            [&] { events << QStringLiteral("started"); });
    connect(&service, &NetworkScannerService::service_discovered, this,
            [&](const QVariantMap& r) { events << r.value(QStringLiteral("url")).toString(); });
    service.start_scan();
    // A listener that clears its list at scan_started keeps the remembered entry.
    QCOMPARE(events, QStringList{QStringLiteral("started")});
    f.engine().advance(TcpPortTester::CHECK_INTERVAL);
    network_scanners::set_probe_clock({});
    QCOMPARE(events, (QStringList{QStringLiteral("started"), QStringLiteral("rfb://127.0.0.1:0")}));
    service.stop_scan();
}

void TstRfbScanner::server_that_closes_at_once_is_found_and_remembered() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    FakeRfbServer server(5900, true);
    if (!server.listening())
        QSKIP("port 5900 is taken on this machine (run inside a private network namespace)");
    QTemporaryDir dir;
    ProbeMemory memory(dir.filePath(QStringLiteral("etc/rfb_probe_memory.json")), {});
    RfbHostScanner host;
    host.set_probe_memory(&memory);
    QSignalSpy records(&host, &RfbHostScanner::service_discovered);
    host.scan_host(HOST);
    // The server has accepted and closed again before the tick looks.
    auto* socket = host.findChild<QTcpSocket*>();
    QVERIFY(socket);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return server.accepted() == 1 && socket->state() == QAbstractSocket::UnconnectedState;
        },
        5000));
    QCOMPARE(host.current_port(), 5900);
    f.engine().advance(TcpPortTester::CHECK_INTERVAL);
    QCOMPARE(records.count(), 1);
    QCOMPARE(records[0][0].toMap().value(QStringLiteral("url")).toString(),
             QStringLiteral("rfb://127.0.0.2:0"));
    QCOMPARE(host.current_port(), 5901);
    QVERIFY(memory.is_fresh(HOST, 5900));
}

QTEST_MAIN(TstRfbScanner)
#include "tst_rfb_scanner.moc"
