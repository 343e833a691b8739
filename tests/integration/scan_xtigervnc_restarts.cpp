// Twenty start-up scans, each by a new core on the same user data directory (as
// restarts of the application), against a real Xtigervnc with VNC Authentication,
// inside a private network namespace. Xtigervnc counts every connection that ends
// before a login as a failed one and refuses an address after five of them
// ("Too many security failures"), until a login succeeds: the scans must leave a
// real login working.
#include "../network_scanners/fake_peers.h"
#include "network_scanners/network_scanner_service.h"
#include "network_scanners/network_scanners.h"
#include "network_scanners/probe_memory.h"
#include "orvel_vnc/connection.h"
#include "platform/paths.h"
#include "support/core_fixture.h"
#include "support/private_network.h"
#include "support/pump.h"
#include "support/xtigervnc_server.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using network_scanners::NetworkScannerService;
using C = orvel_vnc::Connection;

namespace {

const QString PASSWORD = QStringLiteral("tuvi-pw1");
// Inside the ports a scan reaches: 5900 and up, one refused port per check.
constexpr int DISPLAY = 7;
constexpr int SCANS = 20;
// Time between two starts of the application, on the wall clock the scanner
// keeps its memory by.
constexpr qint64 RESTART_GAP_MS = 20 * 1000;
const QString URL = QStringLiteral("rfb://127.0.0.1:7");

int count_lines(const QString& log, const QString& text) {
    int n = 0;
    const QStringList lines = log.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}

} // namespace

class ScanXtigervncRestarts : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void scans_across_restarts_leave_logins_working();
};

void ScanXtigervncRestarts::initTestCase() {
    if (!tuvi_test::in_private_namespace())
        QSKIP(
            "not inside a private network namespace: a scan here would probe the host's networks");
    network_scanners::register_scenes();
}

void ScanXtigervncRestarts::cleanupTestCase() {
    network_scanners::set_probe_clock({});
    network_scanners::set_discovery_ports({});
}

void ScanXtigervncRestarts::scans_across_restarts_leave_logins_working() {
    tuvi_test::XtigervncServer vnc;
    tuvi_test::XtigervncServer::Options options;
    options.password = PASSWORD;
    options.port = 5900 + DISPLAY;
    QVERIFY2(vnc.start(options), "Xtigervnc did not start on port 5907");
    const QString accepted_line = QStringLiteral("Connections: accepted");
    // The launcher's own check that the server listens was a connection.
    QVERIFY(QTest::qWaitFor(
        [&] { return vnc.log().contains(QLatin1String("Connections: closed")); }, 10000));
    const int before = count_lines(vnc.log(), accepted_line);

    QTemporaryDir data;
    QVERIFY(data.isValid());
    qint64 wall = 1767000000000; // a fixed start on the wall clock
    network_scanners::set_probe_clock([&] { return wall; });
    const network_scanners::DiscoveryPorts ports = fake_peers::free_discovery_ports();
    QVERIFY(ports.quib_ap != 0 && ports.vjoy_server != 0);
    network_scanners::set_discovery_ports(ports);

    for (int scan = 0; scan < SCANS; ++scan, wall += RESTART_GAP_MS) {
        tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
        platform::set_user_data_dir(data.path());
        auto* service = qobject_cast<NetworkScannerService*>(
            f.core()->get_service(QStringLiteral("network_scanner_service")));
        QVERIFY(service);
        QSignalSpy finished(service, &NetworkScannerService::scan_finished);
        int found = 0;
        connect(service, &NetworkScannerService::service_discovered, this,
                [&](const QVariantMap& r) {
                    found += r.value(QStringLiteral("url")).toString() == URL ? 1 : 0;
                });
        service->start_scan();
        QVERIFY(service->is_scanning());
        QVERIFY(tuvi_test::pump_test_clock(
            f.engine(), [&] { return !finished.isEmpty(); }, 0.05,
            NetworkScannerService::SCAN_DURATION + 5.0));
        // Found at every start, probed or not.
        QVERIFY2(
            found == 1,
            qPrintable(QStringLiteral("scan %1 found the server %2 times").arg(scan).arg(found)));
    }

    // A real login with the password.
    tuvi_test::CoreFixture f;
    C c(f.root());
    QVERIFY(c.connect_to_server(QStringLiteral("127.0.0.1"), options.port));
    auto pump = [&](auto done) { return tuvi_test::pump_real_time(f.engine(), done, 20.0); };
    auto settled = [&] {
        return c.get_connection_state() == C::CS_WAITING_FOR_PASSWORD ||
               c.get_connection_state() >= C::CS_RECEIVE_SERVER_MESSAGES ||
               c.get_connection_state() == C::CS_ERROR;
    };
    QVERIFY(pump(settled));
    QVERIFY2(c.get_connection_state() == C::CS_WAITING_FOR_PASSWORD, qPrintable(c.get_error()));
    c.set_password(PASSWORD);
    QVERIFY(
        pump([&] { return settled() && c.get_connection_state() != C::CS_WAITING_FOR_PASSWORD; }));
    QVERIFY2(c.get_connection_state() >= C::CS_RECEIVE_SERVER_MESSAGES, qPrintable(c.get_error()));

    // The server was probed at the first start and once more when the memory of
    // that answer had run out (300 s later); the login makes one more.
    // The log reaches the test a moment later; the count is checked below.
    (void)QTest::qWaitFor([&] { return count_lines(vnc.log(), accepted_line) - before >= 3; },
                          2000);
    const QString log = vnc.log();
    QVERIFY2(!log.contains(QLatin1String("blacklisted")), qPrintable(log.right(2000)));
    const int accepted = count_lines(log, accepted_line) - before;
    QVERIFY2(accepted == 3,
             qPrintable(QStringLiteral("%1 connections:\n").arg(accepted) + log.right(3000)));
}

QTEST_MAIN(ScanXtigervncRestarts)
#include "scan_xtigervnc_restarts.moc"
