// vJoy server and quib access point scanners on loopback, against fake peers.
// The scanners listen on free ports that each test picks.
#include "fake_peers.h"
#include "network_scanners/local_addresses.h"
#include "network_scanners/network_scanner_service.h"
#include "network_scanners/network_scanners.h"
#include "network_scanners/quibhost_ap_scanner.h"
#include "network_scanners/vjoy_server_scanner.h"
#include "support/core_fixture.h"
#include "support/private_network.h"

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
    void init();
    void cleanup();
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
    void heartbeat_off_local_networks_is_not_answered();
    void service_messages_at_most_one_per_second();
    void icon_decoded_only_when_changed();
    void known_sources_are_bounded();
    void rescan_from_a_record_listener();

  private:
    void tick(tuvi_test::CoreFixture& f) { f.engine().advance(0.1); }
    // Waits until a datagram sent to the scanner has arrived, then ticks.
    static bool deliver(tuvi_test::CoreFixture& f, UdpScanner& scanner) {
        if (!QTest::qWaitFor([&] { return scanner.socket()->hasPendingDatagrams(); }, 10000))
            return false;
        f.engine().advance(0.1);
        return true;
    }
    // Loopback and the one network the tests use.
    static QNetworkAddressEntry network(const char* ip, int prefix) {
        QNetworkAddressEntry e;
        e.setIp(QHostAddress(QString::fromLatin1(ip)));
        e.setPrefixLength(prefix);
        return e;
    }
    // Makes a source known to the scanner through a heartbeat.
    static void greet(ExposedApScanner& scanner, quint16 port) {
        scanner.handle_datagram("#quibhost-ap.hb", LOOPBACK, port);
        QVERIFY(scanner.known_sources().contains(discovery::source_id(LOOPBACK, port)));
    }
    DiscoveryPorts mPorts;
};

void TstUdpScanners::init() {
    mPorts = fake_peers::free_discovery_ports();
    QVERIFY(mPorts.quib_ap != 0 && mPorts.vjoy_server != 0);
    set_discovery_ports(mPorts);
    set_local_network({{}, [] { return QList<QNetworkAddressEntry>{network("127.0.0.1", 8)}; }});
}

void TstUdpScanners::cleanup() {
    set_local_network({});
    set_discovery_ports({});
}

void TstUdpScanners::vjoy_record_from_announcement() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    VjoyServerScanner scanner;
    scanner.ready();
    QVERIFY(scanner.is_listening());
    QCOMPARE(scanner.read_packets_timer()->objectName(), QStringLiteral("read_packets_timer"));
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    fake_peers::VjoyAnnouncer server;
    server.scanner_port = mPorts.vjoy_server;
    QVERIFY(server.bind(LOOPBACK));
    QVERIFY(server.announce(LOOPBACK, 2, 44002));
    QVERIFY(deliver(f, scanner));
    QCOMPARE(records.count(), 1);
    const QVariantMap r = records[0][0].toMap();
    QCOMPARE(r.value(QStringLiteral("url")).toString(), QStringLiteral("vjoy://127.0.0.1:44002"));
    QCOMPARE(r.value(QStringLiteral("host")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("vJoy Server"));
    QCOMPARE(r.value(QStringLiteral("desc")).toString(),
             QStringLiteral(
                 "vJoy Server\n127.0.0.1:44002\nProtocol version: 2\nURL: vjoy://127.0.0.1:44002"));
    QVERIFY(!r.value(QStringLiteral("icon")).value<QImage>().isNull());
}

void TstUdpScanners::vjoy_first_announcement_per_source_only() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    VjoyServerScanner scanner;
    scanner.ready();
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    fake_peers::VjoyAnnouncer a, b;
    for (auto* peer : {&a, &b})
        peer->scanner_port = mPorts.vjoy_server;
    QVERIFY(a.bind(LOOPBACK) && b.bind(LOOPBACK));
    // Not an announcement: does not make the source known.
    QVERIFY(a.send("hello", LOOPBACK, mPorts.vjoy_server));
    QVERIFY(deliver(f, scanner));
    QCOMPARE(scanner.known_sources().size(), 0);
    // A malformed first announcement hides its source for the scan.
    QVERIFY(a.send("#vjoy-server 2 44002", LOOPBACK, mPorts.vjoy_server));
    QVERIFY(a.announce(LOOPBACK, 2, 44002));
    QVERIFY(b.announce(LOOPBACK, 3, 44003));
    QVERIFY(b.announce(LOOPBACK, 3, 44004));
    QVERIFY(deliver(f, scanner));
    QCOMPARE(records.count(), 1);
    QCOMPARE(records[0][0].toMap().value(QStringLiteral("url")).toString(),
             QStringLiteral("vjoy://127.0.0.1:44003"));
    QCOMPARE(scanner.known_sources().size(), 2);
}

void TstUdpScanners::vjoy_whole_maximum_size_datagram() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    VjoyServerScanner scanner;
    scanner.ready();
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    fake_peers::VjoyAnnouncer a, b;
    for (auto* peer : {&a, &b})
        peer->scanner_port = mPorts.vjoy_server;
    QVERIFY(a.bind(LOOPBACK) && b.bind(LOOPBACK));
    QByteArray big("#vjoy-server 1 5000 ");
    big += QByteArray(65507 - big.size() - 2, 'x') + " y"; // a fifth word at the very end
    QCOMPARE(big.size(), 65507);
    QVERIFY(a.send(big, LOOPBACK, mPorts.vjoy_server));
    QByteArray junk(65507, '\xee');
    QVERIFY(b.send(junk, LOOPBACK, mPorts.vjoy_server));
    QVERIFY(deliver(f, scanner));
    QCOMPARE(records.count(), 0); // read whole: the fifth word makes it malformed
    QCOMPARE(scanner.known_sources().size(), 1);
}

void TstUdpScanners::listen_failure_disables_scanner_data() {
    QTest::addColumn<bool>("vjoy");
    QTest::addColumn<QString>("message");
    QTest::newRow("vjoy") << true << QStringLiteral("Unable to listen on UDP port ");
    QTest::newRow("quib") << false << QStringLiteral("Unable to listen on UDP port ");
}

void TstUdpScanners::listen_failure_disables_scanner() {
    QFETCH(bool, vjoy);
    QFETCH(QString, message);
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    fake_peers::UdpPeer holder;
    const quint16 port = vjoy ? mPorts.vjoy_server : mPorts.quib_ap;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, port));
    message += QString::number(port);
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
    ap.scanner_port = mPorts.quib_ap;
    QVERIFY(ap.bind(LOOPBACK));
    QVERIFY(ap.heartbeat(LOOPBACK));
    QVERIFY(deliver(f, scanner));
    QList<fake_peers::Datagram> got = ap.receive(2);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].data, QByteArray("#service_info_request\0", 22));
    QCOMPARE(got[1].data, QByteArray("\x00\x01", 2));
    QCOMPARE(got[0].port, mPorts.quib_ap); // from the listening socket
    QCOMPARE(got[1].port, mPorts.quib_ap);

    QVERIFY(ap.heartbeat(LOOPBACK));
    QVERIFY(ap.send("#QUIBHOST-AP.HB", LOOPBACK, mPorts.quib_ap));
    QVERIFY(deliver(f, scanner));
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
    ap.scanner_port = mPorts.quib_ap;
    QVERIFY(ap.bind(LOOPBACK));
    ap.service_message = (QStringLiteral("#service\nhost: den-pi\ndesc: Den lights\nicon: ") +
                          png_base64(QSize(5, 4)) + QStringLiteral("\n"))
                             .toLatin1();
    QVERIFY(ap.heartbeat(LOOPBACK));
    QVERIFY(deliver(f, scanner));
    QCOMPARE(ap.poll(1), 1);
    QVERIFY(deliver(f, scanner));
    QCOMPARE(records.count(), 1);
    const QString url = QStringLiteral("quib://127.0.0.1:") + QString::number(ap.port());
    QVariantMap r = records[0][0].toMap();
    QCOMPARE(r.value(QStringLiteral("url")).toString(), url);
    QCOMPARE(r.value(QStringLiteral("host")).toString(), QStringLiteral("den-pi"));
    QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("Den lights"));
    QCOMPARE(r.value(QStringLiteral("desc")).toString(),
             QStringLiteral("Den lights\nQuibHost Access Point\n") + url);
    QCOMPARE(r.value(QStringLiteral("icon")).value<QImage>().size(), QSize(5, 4));

    // A repeated message a second later, with only a "desc:" line and a zero byte,
    // gives another record.
    f.engine().advance(QuibhostApScanner::MESSAGE_INTERVAL);
    QVERIFY(ap.send(QByteArray("#service\ndesc: Only desc\0host: hidden", 37), LOOPBACK,
                    mPorts.quib_ap));
    QVERIFY(deliver(f, scanner));
    QCOMPARE(records.count(), 2);
    r = records[1][0].toMap();
    QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("Only desc"));
    QCOMPARE(r.value(QStringLiteral("desc")).toString(),
             QStringLiteral("Only desc\nQuibHost Access Point\n") + url);
    QCOMPARE(r.value(QStringLiteral("host")).toString(), QStringLiteral("127.0.0.1"));
    QVERIFY(r.value(QStringLiteral("icon")).isNull());

    // From a known source, a heartbeat or other text is ignored.
    QVERIFY(ap.heartbeat(LOOPBACK));
    QVERIFY(ap.send("desc: x", LOOPBACK, mPorts.quib_ap));
    QVERIFY(deliver(f, scanner));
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
    for (auto* peer : {&ap, &other_port})
        peer->scanner_port = mPorts.quib_ap;
    QVERIFY(ap.bind(LOOPBACK) && other_port.bind(LOOPBACK));
    QVERIFY(ap.send("#service\ndesc: early", LOOPBACK, mPorts.quib_ap)); // before any heartbeat
    QVERIFY(deliver(f, scanner));
    QVERIFY(ap.heartbeat(LOOPBACK));
    QVERIFY(deliver(f, scanner));
    QCOMPARE(ap.receive(2).size(), 2); // the early message did not make it known
    QVERIFY(other_port.send("#service\ndesc: same address, other port", LOOPBACK, mPorts.quib_ap));
    QVERIFY(deliver(f, scanner));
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
    ap.scanner_port = mPorts.quib_ap;
    QVERIFY(ap.bind(LOOPBACK));
    QVERIFY(ap.heartbeat(LOOPBACK));
    QVERIFY(deliver(f, scanner));
    QVERIFY(ap.send((QStringLiteral("#service\ndesc: d\nicon: ") + icon).toLatin1(), LOOPBACK,
                    mPorts.quib_ap));
    QVERIFY(deliver(f, scanner));
    QCOMPARE(records.count(), 1);
    QVERIFY(records[0][0].toMap().value(QStringLiteral("icon")).isNull());
    QCOMPARE(f.log_texts(), QStringList{QStringLiteral("unable to decode icon")});
    QCOMPARE(f.log().first().source, &scanner);
}

void TstUdpScanners::no_reply_to_unsafe_sources_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    // Port -1 is the quib scanner's own port, -2 the vJoy scanner's.
    QTest::newRow("limited broadcast") << QStringLiteral("255.255.255.255") << -1;
    QTest::newRow("local network broadcast") << QStringLiteral("192.168.77.255") << 40000;
    QTest::newRow("multicast") << QStringLiteral("224.0.0.251") << 5353;
    QTest::newRow("unspecified") << QStringLiteral("0.0.0.0") << 40000;
    QTest::newRow("port 0") << QStringLiteral("127.0.0.1") << 0;
    QTest::newRow("off every local network") << QStringLiteral("192.0.2.7") << 40000;
    QTest::newRow("itself") << QStringLiteral("127.0.0.1") << -1;
    QTest::newRow("the vjoy scanner") << QStringLiteral("127.0.0.1") << -2;
    QTest::newRow("own network address, own port") << QStringLiteral("192.168.77.1") << -1;
}

void TstUdpScanners::no_reply_to_unsafe_sources() {
    QFETCH(QString, address);
    QFETCH(int, port);
    if (!tuvi_test::in_private_namespace())
        QSKIP("needs a private network namespace (run through tools/test or netns-run)");
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    set_local_network(
        {{}, [] {
             QList<QNetworkAddressEntry> n{network("192.168.77.1", 24), network("127.0.0.1", 8)};
             n[0].setBroadcast(QHostAddress(QStringLiteral("192.168.77.255")));
             return n;
         }});
    ExposedApScanner scanner;
    scanner.ready();
    if (port < 0)
        port = port == -1 ? mPorts.quib_ap : mPorts.vjoy_server;
    QSignalSpy written(scanner.socket(), &QIODevice::bytesWritten);
    scanner.handle_datagram("#quibhost-ap.hb", QHostAddress(address), quint16(port));
    QCOMPARE(written.count(), 0);
    QCOMPARE(scanner.known_sources().size(), 0);
    // The same heartbeat from a unicast source is answered (the check above is not vacuous).
    scanner.handle_datagram("#quibhost-ap.hb", LOOPBACK, 9);
    QCOMPARE(written.count(), 2);
}

void TstUdpScanners::heartbeat_off_local_networks_is_not_answered() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    // The device's only network is elsewhere: a loopback peer is off it.
    set_local_network(
        {{}, [] { return QList<QNetworkAddressEntry>{network("192.168.77.1", 24)}; }});
    fake_peers::AccessPoint ap;
    ap.scanner_port = mPorts.quib_ap;
    QVERIFY(ap.bind(LOOPBACK));
    {
        QuibhostApScanner scanner;
        scanner.ready();
        QVERIFY(ap.heartbeat(LOOPBACK));
        QVERIFY(deliver(f, scanner));
        QCOMPARE(scanner.known_sources().size(), 0);
    }
    QVERIFY(ap.receive().isEmpty());
    // Once loopback is one of the networks, the same peer is answered.
    set_local_network({{}, [] { return QList<QNetworkAddressEntry>{network("127.0.0.1", 8)}; }});
    QuibhostApScanner scanner;
    scanner.ready();
    QVERIFY(ap.heartbeat(LOOPBACK));
    QVERIFY(deliver(f, scanner));
    QCOMPARE(ap.receive(2).size(), 2);
    // A heartbeat from the scanner's own socket is not answered: the reply would
    // come back to it as a service message of its own.
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    scanner.socket()->writeDatagram("#quibhost-ap.hb", LOOPBACK, scanner.port());
    QVERIFY(deliver(f, scanner));
    tick(f);
    QCOMPARE(records.count(), 0);
    QCOMPARE(scanner.known_sources().size(), 1);
}

void TstUdpScanners::service_messages_at_most_one_per_second() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    ExposedApScanner scanner;
    scanner.ready();
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    const quint16 a = 9, b = 13; // discard and daytime: nobody listens there
    greet(scanner, a);
    greet(scanner, b);
    auto names = [&] {
        QStringList out;
        for (const QList<QVariant>& r : std::as_const(records))
            out << r[0].toMap()
                           .value(QStringLiteral("url"))
                           .toString()
                           .section(QLatin1Char(':'), -1) +
                       QLatin1Char(' ') + r[0].toMap().value(QStringLiteral("name")).toString();
        return out;
    };
    auto message = [&](quint16 port, const char* desc) {
        scanner.handle_datagram(QByteArray("#service\ndesc: ") + desc, LOOPBACK, port);
    };
    for (int i = 0; i < 5; ++i)
        message(a, i == 0 ? "first" : "flood");
    message(b, "other source");
    f.engine().advance(QuibhostApScanner::MESSAGE_INTERVAL / 2);
    message(a, "within the second");
    QCOMPARE(names(), (QStringList{QStringLiteral("9 first"), QStringLiteral("13 other source")}));
    f.engine().advance(QuibhostApScanner::MESSAGE_INTERVAL / 2);
    message(a, "changed");
    message(a, "flood");
    f.engine().advance(QuibhostApScanner::MESSAGE_INTERVAL);
    message(a, "changed"); // the same message again gives a record again
    QCOMPARE(names(), (QStringList{QStringLiteral("9 first"), QStringLiteral("13 other source"),
                                   QStringLiteral("9 changed"), QStringLiteral("9 changed")}));
}

void TstUdpScanners::icon_decoded_only_when_changed() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    f.clear_log(); // start-up services of other subsystems are not registered here
    ExposedApScanner scanner;
    scanner.ready();
    QSignalSpy records(&scanner, &Scanner::service_discovered);
    greet(scanner, 9);
    const QString small = png_base64(QSize(5, 4)), other = png_base64(QSize(7, 3));
    const QList<QString> icons{small, small, other, QStringLiteral("A==="), QStringLiteral("A==="),
                               small};
    for (const QString& icon : icons) {
        scanner.handle_datagram((QStringLiteral("#service\ndesc: d\nicon: ") + icon).toLatin1(),
                                LOOPBACK, 9);
        f.engine().advance(QuibhostApScanner::MESSAGE_INTERVAL);
    }
    QCOMPARE(records.count(), icons.size());
    QList<QImage> got;
    for (const QList<QVariant>& r : std::as_const(records))
        got << r[0].toMap().value(QStringLiteral("icon")).value<QImage>();
    QCOMPARE(got[0].size(), QSize(5, 4));
    QCOMPARE(got[1].cacheKey(), got[0].cacheKey()); // the same image, not decoded again
    QCOMPARE(got[2].size(), QSize(7, 3));
    QVERIFY(got[3].isNull() && got[4].isNull());
    QCOMPARE(got[5].size(), QSize(5, 4));
    QVERIFY(got[5].cacheKey() != got[0].cacheKey()); // changed since: decoded anew
    // The bad icon was decoded, and logged, once.
    QCOMPARE(f.log_texts(), QStringList{QStringLiteral("unable to decode icon")});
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
    connect(&service, &NetworkScannerService::service_discovered, &service,
            [&](const QVariantMap& r) {
                urls << r.value(QStringLiteral("url")).toString();
                if (std::exchange(restart, false)) {
                    service.stop_scan();
                    service.start_scan();
                }
            });
    fake_peers::VjoyAnnouncer a, b, c;
    for (auto* peer : {&a, &b, &c})
        peer->scanner_port = mPorts.vjoy_server;
    QVERIFY(a.bind(LOOPBACK) && b.bind(LOOPBACK) && c.bind(LOOPBACK));
    service.start_scan();
    // Two announcements wait together: the old scanner stops after the first.
    QVERIFY(a.announce(LOOPBACK, 2, 40001));
    QVERIFY(b.announce(LOOPBACK, 2, 40002));
    auto* first = service.scanners_node()->findChild<VjoyServerScanner*>();
    QVERIFY(first);
    QVERIFY(deliver(f, *first));
    QVERIFY(service.is_scanning());
    auto* fresh = service.scanners_node()->findChild<VjoyServerScanner*>();
    QVERIFY(fresh);
    QVERIFY(fresh->is_listening()); // the old one let go of the port at once
    QVERIFY(f.log_texts().isEmpty());
    QVERIFY(c.announce(LOOPBACK, 2, 40003));
    QVERIFY(deliver(f, *fresh));
    QCOMPARE(urls, (QStringList{QStringLiteral("vjoy://127.0.0.1:40001"),
                                QStringLiteral("vjoy://127.0.0.1:40003")}));
    service.stop_scan();
}

QTEST_MAIN(TstUdpScanners)
#include "tst_udp_scanners.moc"
