// The remote connector as a person uses it, inside a private network namespace:
// an RFB listener on 127.0.0.1:5900 and a fake vJoy feeder announcing itself are
// found by the scan that opening the connector starts, both land in the box of
// this device, and two taps on the vJoy entry open a connected vJoy client.
#include "../fakes/vjoy_fake_server.h"
#include "../network_scanners/fake_peers.h"
#include "network_scanners/local_addresses.h"
#include "network_scanners/network_scanner_service.h"
#include "network_scanners/network_scanners.h"
#include "remote_connector/interface_widget.h"
#include "remote_connector/interface_widget_container.h"
#include "remote_connector/main_gui.h"
#include "remote_connector/remote_connector.h"
#include "remote_connector/remote_connector_module.h"
#include "support/private_network.h"
#include "support/pump.h"
#include "tuvi/logger/logger_module.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/tst_canvas_support.h"
#include "vjoyctrl/connection.h"
#include "vjoyctrl/vjoy_client.h"
#include "vjoyctrl/vjoyctrl.h"

#include <QTcpServer>
#include <QtTest>

using namespace tuvi_test;
using remote_connector::InterfaceWidget;

class RemoteConnectorE2e : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void scan_then_two_taps_open_the_vjoy_server();

  private:
    // Runs frames of 20 ms with the network's events between them.
    template <class P> bool pump(P pred, double max_seconds) {
        return tuvi_test::pump_test_clock(shell->fixture->engine(), pred, 0.02, max_seconds,
                                          on_pump);
    }
    void tap(QWidget* control) {
        const QPointF at =
            control_in_view(shell->wm->window(), shell->view, control, control->rect().center());
        shell->root()->handle_event(touch(0, at, true));
        shell->root()->handle_event(touch(0, at, false));
    }

    std::unique_ptr<Shell> shell;
    std::function<void()> on_pump;
};

void RemoteConnectorE2e::initTestCase() {
    if (!in_private_namespace())
        QSKIP("not inside a private network namespace: a scan here would probe the host's "
              "networks");
    tuvi::register_scenes();
    tuvi::register_logger_scenes();
    tuvi::services::register_scenes();
    network_scanners::register_scenes();
    vjoyctrl::register_scenes();
    remote_connector::register_scenes();
    // Only 127.0.0.1 is scanned for RFB servers; the discovery scanners listen on
    // free ports so parallel tests do not meet them.
    network_scanners::set_local_network(
        {[] { return QStringList(); }, [] { return QList<QNetworkAddressEntry>(); }});
}

void RemoteConnectorE2e::cleanupTestCase() {
    network_scanners::set_local_network({});
    network_scanners::set_discovery_ports({});
}

void RemoteConnectorE2e::scan_then_two_taps_open_the_vjoy_server() {
    QTcpServer rfb;
    QVERIFY2(rfb.listen(QHostAddress::LocalHost, 5900), qPrintable(rfb.errorString()));
    vjoy_fake::FakeServer feeder;
    QVERIFY(feeder.start());
    const network_scanners::DiscoveryPorts ports = fake_peers::free_discovery_ports();
    QVERIFY(ports.vjoy_server != 0 && ports.quib_ap != 0);
    network_scanners::set_discovery_ports(ports);
    fake_peers::VjoyAnnouncer announcer;
    announcer.scanner_port = ports.vjoy_server;
    QVERIFY(announcer.bind(QHostAddress::LocalHost));

    shell = std::make_unique<Shell>(QSize(1280, 800));
    auto* module = qobject_cast<remote_connector::RemoteConnectorModule*>(
        shell->core()->spawn_module(QStringLiteral("remote_connector")));
    QVERIFY(module);
    remote_connector::MainGui* gui = module->gui();
    QCOMPARE(shell->wm->window()->get_canvas(), module->canvas());
    auto* service = qobject_cast<network_scanners::NetworkScannerService*>(
        shell->core()->get_service(QStringLiteral("network_scanner_service")));
    QVERIFY(service);

    // The feeder announces itself once a second, as a real one does.
    double last_announce = -10;
    on_pump = [&] {
        const double now = shell->fixture->engine().now();
        if (now - last_announce >= 1.0) {
            announcer.announce(QHostAddress::LocalHost, 1, feeder.tcp_port(), QStringLiteral("pc"));
            last_announce = now;
        }
    };
    const QString vjoy_url = QStringLiteral("vjoy://127.0.0.1:%1").arg(feeder.tcp_port());
    auto entry_of = [&](const QString& url) -> InterfaceWidget* {
        for (auto* box : gui->host_boxes())
            for (InterfaceWidget* e : box->entries())
                if (e->url() == url)
                    return e;
        return nullptr;
    };
    QVERIFY(pump([&] { return service->is_scanning(); }, 1.0));
    QVERIFY(!gui->scan_progress()->isHidden());
    QVERIFY(
        pump([&] { return entry_of(vjoy_url) && entry_of(QStringLiteral("rfb://127.0.0.1:0")); },
             network_scanners::NetworkScannerService::SCAN_DURATION - 1.0));
    // Both under one box: this device's, as the host table names it.
    QCOMPARE(gui->host_boxes().size(), 1);
    remote_connector::InterfaceWidgetContainer* box = gui->host_boxes().first();
    QCOMPARE(box->host_name(), QStringLiteral("This Device"));
    QCOMPARE(box->entries().size(), 2);
    InterfaceWidget* vjoy = entry_of(vjoy_url);
    QCOMPARE(vjoy->text(), QStringLiteral("vJoy Server"));
    QVERIFY(pump([&] { return !service->is_scanning(); },
                 network_scanners::NetworkScannerService::SCAN_DURATION));
    QVERIFY(gui->scan_progress()->isHidden());
    QCOMPARE(gui->host_boxes().size(), 1);
    QCOMPARE(box->entries().size(), 2);

    // First tap: selected, its description shown; second: opened.
    tap(vjoy);
    QVERIFY(vjoy->pressed());
    QVERIFY2(gui->info_text().contains(QStringLiteral("URL: ") + vjoy_url),
             qPrintable(gui->info_text()));
    QVERIFY(!feeder.has_client());
    const int modules = int(shell->core()->get_modules().size());
    tap(vjoy);
    QCOMPARE(int(shell->core()->get_modules().size()), modules + 2); // the client and its logger
    vjoyctrl::VjoyClient* client = nullptr;
    for (QObject* m : shell->core()->get_modules())
        if (auto* c = qobject_cast<vjoyctrl::VjoyClient*>(m))
            client = c;
    QVERIFY(client);
    QVERIFY(pump(
        [&] {
            return feeder.has_client() &&
                   client->connection()->get_status() == vjoyctrl::Connection::STATUS_CONNECTED;
        },
        5.0));
    QCOMPARE(client->server_address(), QStringLiteral("127.0.0.1"));
    QCOMPARE(client->server_tcp_port(), int(feeder.tcp_port()));
    QVERIFY(shell->core()->get_task(client->task_id()));
    QCOMPARE(gui->recent().urls(), QStringList{vjoy_url});
    on_pump = nullptr;
    shell.reset();
}

TUVI_TEST_MAIN_ON_SCREEN(RemoteConnectorE2e, 1280, 800)
#include "remote_connector_e2e.moc"
