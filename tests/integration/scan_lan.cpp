// One scan inside a private network namespace whose loopback holds 192.168.77.1/24:
// RFB listeners on two addresses, a fake vJoy server and a fake quib access point.
#include "../network_scanners/fake_peers.h"
#include "network_scanners/network_scanner_service.h"
#include "network_scanners/network_scanners.h"
#include "network_scanners/rfb_server_scanner.h"
#include "support/core_fixture.h"
#include "support/private_network.h"
#include "support/pump.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>
#include <memory>

using network_scanners::NetworkScannerService;

namespace {

const QString NET_ADDRESS = QStringLiteral("192.168.77.1/24");

QHostAddress lan(int host) {
    return QHostAddress(QStringLiteral("192.168.77.%1").arg(host));
}

} // namespace

class ScanLan : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void one_scan_finds_exactly_the_services();

  private:
    bool mAddressAdded = false;
};

void ScanLan::initTestCase() {
    if (!tuvi_test::in_private_namespace())
        QSKIP(
            "not inside a private network namespace: a scan here would probe the host's networks");
    if (!tuvi_test::loopback_address(QStringLiteral("add"), NET_ADDRESS))
        QSKIP("cannot add 192.168.77.1/24 to lo (needs CAP_NET_ADMIN in the namespace)");
    mAddressAdded = true;
    network_scanners::register_scenes();
}

void ScanLan::cleanupTestCase() {
    if (mAddressAdded)
        tuvi_test::loopback_address(QStringLiteral("del"), NET_ADDRESS);
}

void ScanLan::one_scan_finds_exactly_the_services() {
    QTcpServer rfb_a0, rfb_a1, rfb_b0;
    QVERIFY(rfb_a0.listen(lan(1), 5900));
    QVERIFY(rfb_a1.listen(lan(1), 5901));
    QVERIFY(rfb_b0.listen(lan(20), 5900));
    // The scanners listen on free ports, so parallel tests do not meet them.
    const network_scanners::DiscoveryPorts ports = fake_peers::free_discovery_ports();
    QVERIFY(ports.quib_ap != 0 && ports.vjoy_server != 0);
    network_scanners::set_discovery_ports(ports);
    fake_peers::VjoyAnnouncer vjoy;
    vjoy.scanner_port = ports.vjoy_server;
    QVERIFY(vjoy.bind(lan(30)));
    fake_peers::AccessPoint ap;
    ap.scanner_port = ports.quib_ap;
    QVERIFY(ap.bind(lan(40)));
    ap.service_message = "#service\nhost: lab-ap\ndesc: Lab panel\n";

    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    auto* service = qobject_cast<NetworkScannerService*>(
        f.core()->get_service(QStringLiteral("network_scanner_service")));
    QVERIFY(service);
    QSignalSpy started(service, &NetworkScannerService::scan_started);
    QSignalSpy finished(service, &NetworkScannerService::scan_finished);
    QMap<QString, QVariantMap> found;
    int records = 0;
    connect(service, &NetworkScannerService::service_discovered, this, [&](const QVariantMap& r) {
        ++records;
        found.insert(r.value(QStringLiteral("url")).toString(), r);
    });

    service->start_scan();
    QCOMPARE(started.count(), 1);
    // The platform's own address list: 127.0.0.1 and the one /24 of 192.168.77.1.
    auto* rfb = service->scanners_node()->findChild<network_scanners::RfbServerScanner*>();
    QVERIFY(rfb);
    QCOMPARE(rfb->hosts_node()->children().size(), 255);

    double last_beat = -1;
    bool beats_sent = true;
    auto peers = [&] {
        const double now = f.engine().now();
        if (now - last_beat >= 1.0) { // announcements and heartbeats repeat, as real peers do
            beats_sent = beats_sent && vjoy.announce(lan(1), 2, 44002, QStringLiteral("lab-pc"));
            beats_sent = beats_sent && ap.heartbeat(lan(1));
            last_beat = now;
        }
        ap.poll();
    };
    peers();
    QVERIFY(tuvi_test::pump_test_clock(
        f.engine(), [&] { return !finished.isEmpty() || !beats_sent; }, 0.02,
        NetworkScannerService::SCAN_DURATION + 5.0, peers));
    QVERIFY(beats_sent);

    const QString quib = QStringLiteral("quib://192.168.77.40:") + QString::number(ap.port());
    QStringList urls = found.keys();
    QCOMPARE(urls, (QStringList{quib, QStringLiteral("rfb://192.168.77.1:0"),
                                QStringLiteral("rfb://192.168.77.1:1"),
                                QStringLiteral("rfb://192.168.77.20:0"),
                                QStringLiteral("vjoy://192.168.77.30:44002")}));
    QCOMPARE(records, 5); // each once: one heartbeat answer and one announcement per source
    QCOMPARE(found[quib].value(QStringLiteral("host")).toString(), QStringLiteral("lab-ap"));
    QCOMPARE(found[quib].value(QStringLiteral("name")).toString(), QStringLiteral("Lab panel"));
    QCOMPARE(found[QStringLiteral("vjoy://192.168.77.30:44002")]
                 .value(QStringLiteral("host"))
                 .toString(),
             QStringLiteral("192.168.77.30"));
    QCOMPARE(found[QStringLiteral("rfb://192.168.77.1:1")].value(QStringLiteral("name")).toString(),
             QStringLiteral("RFB Server :1"));
    QVERIFY(service->scanners_node()->children().isEmpty());
    network_scanners::set_discovery_ports({});
    QVERIFY(!service->is_scanning());
    // Every probe could start and both UDP ports opened.
    for (const QString& text : f.log_texts())
        QVERIFY2(!text.startsWith(QLatin1String("scan_host()")) &&
                     !text.startsWith(QLatin1String("Unable to listen")),
                 qPrintable(text));
}

QTEST_MAIN(ScanLan)
#include "scan_lan.moc"
