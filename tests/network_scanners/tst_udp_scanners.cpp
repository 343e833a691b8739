// vJoy server and quib access point scanners on loopback, against fake peers.
#include "support/core_fixture.h"
#include "support/private_network.h"
#include "fake_peers.h"
#include "network_scanners/local_addresses.h"
#include "network_scanners/network_scanner_service.h"
#include "network_scanners/network_scanners.h"
#include "network_scanners/quibhost_ap_scanner.h"
#include "network_scanners/vjoy_server_scanner.h"

#include <QBuffer>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

using namespace network_scanners;

namespace {

const QHostAddress LOOPBACK(QHostAddress::LocalHost);

QString png_base64(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}


// Gives the scanner's handler spoofed sources directly.
class ExposedApScanner : public QuibhostApScanner {
public:
    using QuibhostApScanner::handle_datagram;
};

} // namespace

class TstUdpScanners : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { network_scanners::register_scenes(); }
    void cleanup() { set_local_network({}); }
    void vjoy_record_from_announcement();
    void vjoy_first_announcement_per_source_only();
    void vjoy_whole_maximum_size_datagram();
    void listen_failure_disables_scanner_data();
    void listen_failure_disables_scanner();
    void heartbeat_answered_once();
    void service_messages_give_records();
    void service_message_needs_heartbeat_from_same_source();
    void undecodable_icon_is_logged_data();
    void undecodable_icon_is_logged();
    void no_reply_to_unsafe_sources_data();
    void no_reply_to_unsafe_sources();
    void known_sources_are_bounded();
    void rescan_from_a_record_listener();

private:
    void tick(tuvi_test::CoreFixture& f) { f.engine().advance(0.1); }
};

void TstUdpScanners::vjoy_record_from_announcement() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    VjoyServerScanner scanner;
    scanner.ready();
    QVERIFY(scanner.is_listening());
    QCOMPARE(scanner.read_packets_timer()->objectName(), QStringLiteral("read_packets_timer"));
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    fake_peers::VjoyAnnouncer server;
    QVERIFY(server.bind(LOOPBACK));
    QVERIFY(server.announce(LOOPBACK, 2, 44002));
    tick(f);
    QCOMPARE(records.count(), 1);
    const QVariantMap r = records[0][0].toMap();
    QCOMPARE(r.value(QStringLiteral("url")).toString(), QStringLiteral("vjoy://127.0.0.1:44002"));
    QCOMPARE(r.value(QStringLiteral("host")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("vJoy Server"));
    QCOMPARE(r.value(QStringLiteral("desc")).toString(),
             QStringLiteral("vJoy Server\n127.0.0.1:44002\nProtocol version: 2\nURL: vjoy://127.0.0.1:44002"));
    QVERIFY(!r.value(QStringLiteral("icon")).value<QImage>().isNull());
}

void TstUdpScanners::vjoy_first_announcement_per_source_only() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    VjoyServerScanner scanner;
    scanner.ready();
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    fake_peers::VjoyAnnouncer a, b;
    QVERIFY(a.bind(LOOPBACK) && b.bind(LOOPBACK));
    // Not an announcement: does not make the source known.
    QVERIFY(a.send("hello", LOOPBACK, 44001));
    tick(f);
    QCOMPARE(scanner.known_sources().size(), 0);
    // A malformed first announcement hides its source for the scan.
    QVERIFY(a.send("#vjoy-server 2 44002", LOOPBACK, 44001));
    QVERIFY(a.announce(LOOPBACK, 2, 44002));
    QVERIFY(b.announce(LOOPBACK, 3, 44003));
    QVERIFY(b.announce(LOOPBACK, 3, 44004));
    tick(f);
    QCOMPARE(records.count(), 1);
    QCOMPARE(records[0][0].toMap().value(QStringLiteral("url")).toString(), QStringLiteral("vjoy://127.0.0.1:44003"));
    QCOMPARE(scanner.known_sources().size(), 2);
}

void TstUdpScanners::vjoy_whole_maximum_size_datagram() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    VjoyServerScanner scanner;
    scanner.ready();
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    fake_peers::VjoyAnnouncer a, b;
    QVERIFY(a.bind(LOOPBACK) && b.bind(LOOPBACK));
    QByteArray big("#vjoy-server 1 5000 ");
    big += QByteArray(65507 - big.size() - 2, 'x') + " y"; // a fifth word at the very end
    QCOMPARE(big.size(), 65507);
    QVERIFY(a.send(big, LOOPBACK, 44001));
    QByteArray junk(65507, '\xee');
    QVERIFY(b.send(junk, LOOPBACK, 44001));
    tick(f);
    QCOMPARE(records.count(), 0); // read whole: the fifth word makes it malformed
    QCOMPARE(scanner.known_sources().size(), 1);
}

void TstUdpScanners::listen_failure_disables_scanner_data() {
    QTest::addColumn<bool>("vjoy");
    QTest::addColumn<QString>("message");
    QTest::newRow("vjoy") << true << QStringLiteral("Unable to listen on UDP port 44001");
    QTest::newRow("quib") << false << QStringLiteral("Unable to listen on UDP port 44000");
}

void TstUdpScanners::listen_failure_disables_scanner() {
    QFETCH(bool, vjoy);
    QFETCH(QString, message);
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    fake_peers::UdpPeer holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, vjoy ? 44001 : 44000));
    std::unique_ptr<UdpScanner> scanner;
    if (vjoy)
        scanner = std::make_unique<VjoyServerScanner>();
    else
        scanner = std::make_unique<QuibhostApScanner>();
    scanner->ready();
    QVERIFY(!scanner->is_listening());
    QVERIFY(scanner->read_packets_timer()->is_stopped());
    QCOMPARE(f.log_texts(), QStringList{message});
    QCOMPARE(f.log().first().source, scanner.get());
}

void TstUdpScanners::heartbeat_answered_once() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    QuibhostApScanner scanner;
    scanner.ready();
    fake_peers::AccessPoint ap;
    QVERIFY(ap.bind(LOOPBACK));
    QVERIFY(ap.heartbeat(LOOPBACK));
    tick(f);
    QList<fake_peers::Datagram> got = ap.receive();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].data, QByteArray("#service_info_request\0", 22));
    QCOMPARE(got[1].data, QByteArray("\x00\x01", 2));
    QCOMPARE(got[0].port, quint16(44000)); // from the listening socket
    QCOMPARE(got[1].port, quint16(44000));

    QVERIFY(ap.heartbeat(LOOPBACK));
    QVERIFY(ap.send("#QUIBHOST-AP.HB", LOOPBACK, 44000));
    tick(f);
    QVERIFY(ap.receive().isEmpty());
    QCOMPARE(scanner.known_sources().size(), 1);
}

void TstUdpScanners::service_messages_give_records() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    QuibhostApScanner scanner;
    scanner.ready();
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    fake_peers::AccessPoint ap;
    QVERIFY(ap.bind(LOOPBACK));
    ap.service_message = (QStringLiteral("#service\nhost: den-pi\ndesc: Den lights\nicon: ") +
                          png_base64(QSize(5, 4)) + QStringLiteral("\n"))
                             .toLatin1();
    QVERIFY(ap.heartbeat(LOOPBACK));
    tick(f);
    QCOMPARE(ap.poll(), 1);
    tick(f);
    QCOMPARE(records.count(), 1);
    const QString url = QStringLiteral("quib://127.0.0.1:") + QString::number(ap.port());
    QVariantMap r = records[0][0].toMap();
    QCOMPARE(r.value(QStringLiteral("url")).toString(), url);
    QCOMPARE(r.value(QStringLiteral("host")).toString(), QStringLiteral("den-pi"));
    QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("Den lights"));
    QCOMPARE(r.value(QStringLiteral("desc")).toString(),
             QStringLiteral("Den lights\nQuibHost Access Point\n") + url);
    QCOMPARE(r.value(QStringLiteral("icon")).value<QImage>().size(), QSize(5, 4));

    // A repeated message, with only a "desc:" line and a zero byte, gives another record.
    QVERIFY(ap.send(QByteArray("#service\ndesc: Only desc\0host: hidden", 37), LOOPBACK, 44000));
    tick(f);
    QCOMPARE(records.count(), 2);
    r = records[1][0].toMap();
    QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("Only desc"));
    QCOMPARE(r.value(QStringLiteral("desc")).toString(),
             QStringLiteral("Only desc\nQuibHost Access Point\n") + url);
    QCOMPARE(r.value(QStringLiteral("host")).toString(), QStringLiteral("127.0.0.1"));
    QVERIFY(r.value(QStringLiteral("icon")).isNull());

    // From a known source, a heartbeat or other text is ignored.
    QVERIFY(ap.heartbeat(LOOPBACK));
    QVERIFY(ap.send("desc: x", LOOPBACK, 44000));
    tick(f);
    QCOMPARE(records.count(), 2);
    QVERIFY(ap.receive().isEmpty());
    QVERIFY(f.log_texts().isEmpty());
}

void TstUdpScanners::service_message_needs_heartbeat_from_same_source() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    QuibhostApScanner scanner;
    scanner.ready();
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    fake_peers::AccessPoint ap, other_port;
    QVERIFY(ap.bind(LOOPBACK) && other_port.bind(LOOPBACK));
    QVERIFY(ap.send("#service\ndesc: early", LOOPBACK, 44000)); // before any heartbeat
    tick(f);
    QVERIFY(ap.heartbeat(LOOPBACK));
    tick(f);
    QCOMPARE(ap.receive().size(), 2); // the early message did not make it known
    QVERIFY(other_port.send("#service\ndesc: same address, other port", LOOPBACK, 44000));
    tick(f);
    QCOMPARE(records.count(), 0);
    QVERIFY(other_port.receive().isEmpty());
}

void TstUdpScanners::undecodable_icon_is_logged_data() {
    QTest::addColumn<QString>("icon");
    QTest::newRow("bad padding") << QStringLiteral("A===");
    QTest::newRow("bad length") << QStringLiteral("QUJDRA=");
    QTest::newRow("not a png") << QStringLiteral("R0lGODlhAQABAAAAACw=");
}

void TstUdpScanners::undecodable_icon_is_logged() {
    QFETCH(QString, icon);
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    QuibhostApScanner scanner;
    scanner.ready();
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    fake_peers::AccessPoint ap;
    QVERIFY(ap.bind(LOOPBACK));
    QVERIFY(ap.heartbeat(LOOPBACK));
    tick(f);
    QVERIFY(ap.send((QStringLiteral("#service\ndesc: d\nicon: ") + icon).toLatin1(), LOOPBACK, 44000));
    tick(f);
    QCOMPARE(records.count(), 1);
    QVERIFY(records[0][0].toMap().value(QStringLiteral("icon")).isNull());
    QCOMPARE(f.log_texts(), QStringList{QStringLiteral("unable to decode icon")});
    QCOMPARE(f.log().first().source, &scanner);
}

void TstUdpScanners::no_reply_to_unsafe_sources_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("limited broadcast") << QStringLiteral("255.255.255.255") << 44000;
    QTest::newRow("local network broadcast") << QStringLiteral("192.168.77.255") << 44000;
    QTest::newRow("multicast") << QStringLiteral("224.0.0.251") << 5353;
    QTest::newRow("unspecified") << QStringLiteral("0.0.0.0") << 44000;
    QTest::newRow("port 0") << QStringLiteral("127.0.0.1") << 0;
}

void TstUdpScanners::no_reply_to_unsafe_sources() {
    QFETCH(QString, address);
    QFETCH(int, port);
    if (!tuvi_test::in_private_namespace())
        QSKIP("needs a private network namespace (run through tools/test or netns-run)");
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    set_local_network({{}, [] { return QList<QHostAddress>{QHostAddress(QStringLiteral("192.168.77.255"))}; }});
    ExposedApScanner scanner;
    scanner.ready();
    QSignalSpy written(scanner.socket(), &QIODevice::bytesWritten);
    scanner.handle_datagram("#quibhost-ap.hb", QHostAddress(address), quint16(port));
    QCOMPARE(written.count(), 0);
    QCOMPARE(scanner.known_sources().size(), 0);
    // The same heartbeat from a unicast source is answered (the check above is not vacuous).
    scanner.handle_datagram("#quibhost-ap.hb", LOOPBACK, 9);
    QCOMPARE(written.count(), 2);
}

void TstUdpScanners::known_sources_are_bounded() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    ExposedApScanner scanner;
    scanner.ready();
    QSignalSpy written(scanner.socket(), &QIODevice::bytesWritten);
    // A flood of heartbeats from many loopback sources (nobody listens there).
    const int flood = discovery::MAX_KNOWN_SOURCES + 100;
    for (int i = 0; i < flood; ++i)
        scanner.handle_datagram("#quibhost-ap.hb", LOOPBACK, quint16(20000 + i));
    QCOMPARE(scanner.known_sources().size(), discovery::MAX_KNOWN_SOURCES);
    QCOMPARE(written.count(), 2 * discovery::MAX_KNOWN_SOURCES);
    // Sources beyond the bound stay unknown: their service messages are ignored.
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    scanner.handle_datagram("#service\ndesc: late", LOOPBACK, quint16(20000 + flood - 1));
    scanner.handle_datagram("#service\ndesc: early", LOOPBACK, quint16(20000));
    QCOMPARE(records.count(), 1);
}

void TstUdpScanners::rescan_from_a_record_listener() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    NetworkScannerService service;
    service.ready();
    for (const QString& path : service.scanner_paths())
        service.remove_scanner(path);
    service.add_scanner(scenes::VJOY_SERVER_SCANNER);
    QStringList urls;
    bool restart = true;
    connect(&service, &NetworkScannerService::service_discovered, &service, [&](const QVariantMap& r) {
        urls << r.value(QStringLiteral("url")).toString();
        if (std::exchange(restart, false)) {
            service.stop_scan();
            service.start_scan();
        }
    });
    fake_peers::VjoyAnnouncer a, b, c;
    QVERIFY(a.bind(LOOPBACK) && b.bind(LOOPBACK) && c.bind(LOOPBACK));
    service.start_scan();
    // Two announcements wait together: the old scanner stops after the first.
    QVERIFY(a.announce(LOOPBACK, 2, 40001));
    QVERIFY(b.announce(LOOPBACK, 2, 40002));
    tick(f);
    QVERIFY(service.is_scanning());
    auto* fresh = service.scanners_node()->findChild<VjoyServerScanner*>();
    QVERIFY(fresh);
    QVERIFY(fresh->is_listening()); // the old one let go of the port at once
    QVERIFY(f.log_texts().isEmpty());
    QVERIFY(c.announce(LOOPBACK, 2, 40003));
    tick(f);
    QCOMPARE(urls, (QStringList{QStringLiteral("vjoy://127.0.0.1:40001"), QStringLiteral("vjoy://127.0.0.1:40003")}));
    service.stop_scan();
}

QTEST_MAIN(TstUdpScanners)
#include "tst_udp_scanners.moc"
