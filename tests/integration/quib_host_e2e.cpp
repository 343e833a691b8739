// A quib as a person meets it, inside a private network namespace: quib-serve
// serves the media remote example on loopback, the scan that opening the
// remote connector starts finds it, two taps open it through the "quib" URL,
// the package arrives and a tap on Run starts it; a tap on its Play button
// reaches quib-serve's stdout, and a line typed into quib-serve changes the
// host variable the quib shows.
#include "../network_scanners/fake_peers.h"
#include "network_scanners/local_addresses.h"
#include "network_scanners/network_scanners.h"
#include "platform/func_ref.h"
#include "quib_host/quib_host.h"
#include "quib_host/quib_host_module.h"
#include "quib_host/status_screen.h"
#include "remote_connector/interface_widget.h"
#include "remote_connector/interface_widget_container.h"
#include "remote_connector/main_gui.h"
#include "remote_connector/remote_connector.h"
#include "remote_connector/remote_connector_module.h"
#include "support/private_network.h"
#include "support/pump.h"
#include "tuvi/lib/widget_container.h"
#include "tuvi/lib/widget_panel.h"
#include "tuvi/logger/logger_module.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/services/widgets_service.h"
#include "tuvi/tst_canvas_support.h"

#include <QDial>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace tuvi_test;
using namespace Qt::StringLiterals;
using quib_host::QuibHostModule;
using remote_connector::InterfaceWidget;

class QuibHostE2e : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void scan_open_confirm_press_and_set_var();
    void served_widget_factory_makes_knobs();

  private:
    // Frames of the test clock in step with real time, the network's events
    // between them, until pred() holds or max_seconds of real time passed.
    template <class P> bool pump(P pred, double max_seconds) {
        return tuvi_test::pump_real_time(shell->fixture->engine(), pred, max_seconds,
                                         {0.002, 0.05});
    }
    void tap(QWidget* control) {
        const QPointF at =
            control_in_view(shell->wm->window(), shell->view, control, control->rect().center());
        shell->root()->handle_event(touch(0, at, true));
        shell->root()->handle_event(touch(0, at, false));
    }
    QuibHostModule* quib_host() const {
        for (QObject* m : shell->core()->get_modules())
            if (auto* h = qobject_cast<QuibHostModule*>(m))
                return h;
        return nullptr;
    }
    std::unique_ptr<Shell> shell;
    QStringList core_log; // what the core logged, shown when the scan finds nothing
};

void QuibHostE2e::initTestCase() {
    if (!in_private_namespace())
        QSKIP("not inside a private network namespace: a scan here would probe the host's "
              "networks");
    tuvi::register_scenes();
    tuvi::register_logger_scenes();
    tuvi::services::register_scenes();
    network_scanners::register_scenes();
    remote_connector::register_scenes();
    quib_host::register_scenes();
    // Loopback is the only network: access points there may be answered, and
    // only 127.0.0.1 is probed for RFB servers.
    QNetworkAddressEntry loopback;
    loopback.setIp(QHostAddress(u"127.0.0.1"_s));
    loopback.setNetmask(QHostAddress(u"255.0.0.0"_s));
    loopback.setBroadcast(QHostAddress(u"127.255.255.255"_s));
    network_scanners::set_local_network(
        {[] { return QStringList(); },
         [loopback] { return QList<QNetworkAddressEntry>{loopback}; }});
}

void QuibHostE2e::cleanupTestCase() {
    network_scanners::set_local_network({});
    network_scanners::set_discovery_ports({});
}

void QuibHostE2e::scan_open_confirm_press_and_set_var() {
    // The scanner listens on a free port, which quib-serve is told.
    const network_scanners::DiscoveryPorts ports = fake_peers::free_discovery_ports();
    QVERIFY(ports.quib_ap != 0);
    network_scanners::set_discovery_ports(ports);
    QProcess serve;
    serve.start(QStringLiteral(QUIB_SERVE_PATH),
                {source_path(u"examples/quibs/media_remote"_s), u"--announce-to"_s,
                 u"127.0.0.1:"_s + QString::number(ports.quib_ap), u"--name"_s, u"Media remote"_s});
    QVERIFY(serve.waitForStarted());
    auto stop = qScopeGuard([&] {
        serve.terminate();
        serve.waitForFinished(5000);
    });
    QByteArray serve_log;
    QVERIFY(QTest::qWaitFor(
        [&] {
            serve_log += serve.readAllStandardError();
            return serve_log.contains("serving ");
        },
        10000));

    shell = std::make_unique<Shell>(QSize(1280, 800));
    auto* connector = qobject_cast<remote_connector::RemoteConnectorModule*>(
        shell->core()->spawn_module(u"remote_connector"_s));
    QVERIFY(connector);
    remote_connector::MainGui* gui = connector->gui();
    core_log.clear();
    connect(shell->core(), &tuvi::Tuvi::new_log_entry3, this,
            [&](QObject*, const QString& level, const QVariant& content) {
                core_log << level + u": "_s + content.toString();
            });

    // Found by the scan: an entry "quib://127.0.0.1:PORT" named by the description.
    InterfaceWidget* entry = nullptr;
    pump(
        [&] {
            for (auto* box : gui->host_boxes())
                for (InterfaceWidget* e : box->entries())
                    if (e->url().startsWith(u"quib://127.0.0.1:"_s))
                        entry = e;
            return entry != nullptr;
        },
        30.0);
    if (!entry)
        qWarning() << "quib-serve said:" << serve_log + serve.readAllStandardError() << core_log;
    QVERIFY(entry);
    QCOMPARE(entry->text(), u"Media remote"_s);

    // Two taps: the "quib" URL spawns a host that asks quib-serve for the package.
    tap(entry);
    QVERIFY(!quib_host());
    tap(entry);
    QuibHostModule* host = quib_host();
    QVERIFY(host);
    QCOMPARE(host->access_point_address(), u"127.0.0.1"_s);
    QCOMPARE(u"quib://127.0.0.1:"_s + QString::number(host->access_point_port()), entry->url());
    QVERIFY(pump([&] { return host->awaiting_confirmation(); }, 30.0));
    quib_host::StatusScreen* status = host->status_screen();
    QCOMPARE(shell->wm->window()->get_canvas(), host->status_canvas());
    QVERIFY(status->confirmation_shown());
    QVERIFY2(status->confirmation_text().contains(u"127.0.0.1"_s),
             qPrintable(status->confirmation_text()));
    QCOMPARE(status->emblem()->download_ring()->get_progress(), 1.0);
    QCOMPARE(status->emblem()->unpacking_ring()->get_progress(), 1.0);

    // Run, tapped on the root canvas: the quib shows its own region.
    tap(status->run_button());
    QVERIFY(pump([&] { return shell->wm->window()->get_canvas() == host->quib_canvas(); }, 30.0));
    QWidget* root = host->quib_root();
    QVERIFY(root);
    QCOMPARE(root->objectName(), u"media_remote"_s);
    auto* mode = root->findChild<QLabel*>(u"mode"_s);
    QVERIFY(mode);
    QCOMPARE(mode->text(), u"Mode: -"_s);

    // Play, tapped: quib-serve prints what the script sent.
    auto* play = root->findChild<QPushButton*>(u"play"_s);
    QVERIFY(play);
    tap(play);
    QByteArray out;
    QVERIFY2(pump(
                 [&] {
                     out += serve.readAllStandardOutput();
                     return out.contains('\n');
                 },
                 30.0),
             out.constData());
    QCOMPARE(out, "play\n"_ba);

    // A line typed into quib-serve sets MODE, and the quib shows it.
    serve.write("/set_var mode full\n");
    QVERIFY(pump([&] { return mode->text() == u"Mode: full"_s; }, 30.0));
    QCOMPARE(host->get_variable(u"mode"_s), u"full"_s);

    stop.dismiss();
    serve.terminate();
    QVERIFY(serve.waitForFinished(5000));
    QCOMPARE(serve.exitCode(), 0);
    shell.reset();
}

void QuibHostE2e::served_widget_factory_makes_knobs() {
    // The access point's port, known beforehand: the URL is opened directly.
    quint16 ap_port = 0;
    {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        ap_port = probe.localPort();
    }
    QUdpSocket heartbeats; // where the heartbeats go; nobody reads them
    QVERIFY(heartbeats.bind(QHostAddress::LocalHost, 0));
    QProcess serve;
    serve.start(QStringLiteral(QUIB_SERVE_PATH),
                {source_path(u"examples/quibs/knob_factory"_s), u"--port"_s,
                 QString::number(ap_port), u"--announce-to"_s,
                 u"127.0.0.1:"_s + QString::number(heartbeats.localPort())});
    QVERIFY(serve.waitForStarted());
    auto stop = qScopeGuard([&] {
        serve.terminate();
        serve.waitForFinished(5000);
    });
    QByteArray serve_log;
    QVERIFY(QTest::qWaitFor(
        [&] {
            serve_log += serve.readAllStandardError();
            return serve_log.contains("serving ");
        },
        10000));

    shell = std::make_unique<Shell>(QSize(480, 800));
    core_log.clear();
    connect(shell->core(), &tuvi::Tuvi::new_log_entry3, this,
            [&](QObject*, const QString& level, const QVariant& content) {
                core_log << level + u": "_s + content.toString();
            });
    QVERIFY(shell->core()->open(u"quib://127.0.0.1:"_s + QString::number(ap_port)));
    QuibHostModule* host = quib_host();
    QVERIFY(host);
    QVERIFY(pump([&] { return host->awaiting_confirmation(); }, 30.0));
    QCOMPARE(shell->wm->window()->get_canvas(), host->status_canvas());
    tap(host->status_screen()->run_button());
    QVERIFY(pump([&] { return host->widget_factory_task_id(u"quib.knob"_s) >= 0; }, 30.0));
    auto* widgets = qobject_cast<tuvi::services::WidgetsService*>(
        shell->core()->get_service(u"widgets_service"_s));
    QVERIFY(widgets);
    const int task = widgets->get_widget_factory_task_id(u"quib.knob"_s);
    QCOMPARE(task, host->widget_factory_task_id(u"quib.knob"_s));
    const QVariantMap props = shell->core()->get_task_properties(task).toMap();
    QCOMPARE(props.value(u"product_name"_s).toString(), u"Quib Knob"_s);

    // Two knobs on a widget panel: each is shown and reports its own value.
    auto* panel = new tuvi::WidgetPanel;
    panel->resize(480, 600);
    platform::make_ready(panel);
    panel->set_io_ports_path_prefix(u"tuvi/widget_panel_1/"_s);
    panel->show();
    auto cleanup_panel = qScopeGuard([&] { delete panel; });
    QList<QDial*> dials;
    for (int i = 0; i < 2; ++i) {
        tuvi::WidgetContainer* container = panel->add_widget(task, QPointF(0, 160 * i));
        QVERIFY2(container, qPrintable(core_log.join(u'\n')));
        auto* knob = qobject_cast<QWidget*>(container->get_widget());
        QVERIFY(knob);
        QCOMPARE(knob->objectName(), u"knob"_s + QString::number(i + 1));
        auto* dial = knob->findChild<QDial*>(u"dial"_s);
        QVERIFY(dial);
        QVERIFY(dial->isVisibleTo(panel));
        dials << dial;
    }
    dials[1]->setValue(64);
    emit dials[1]->sliderReleased();
    QByteArray out;
    QVERIFY2(pump(
                 [&] {
                     out += serve.readAllStandardOutput();
                     return out.contains('\n');
                 },
                 30.0),
             qPrintable(core_log.join(u'\n')));
    QCOMPARE(out, "knob2 64\n"_ba);
    QCOMPARE(host->quib_root()->findChild<QLabel*>(u"made_count"_s)->text(), u"Knobs made: 2"_s);
    cleanup_panel.dismiss();
    delete panel;
    shell.reset();
}

TUVI_TEST_MAIN_ON_SCREEN(QuibHostE2e, 1280, 800)
#include "quib_host_e2e.moc"
