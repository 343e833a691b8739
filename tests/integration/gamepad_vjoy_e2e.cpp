// A phone as a PC's gamepad: a stick widget and a button widget on a panel,
// wired by saved connector connections to a vJoy controller of a feeder on
// loopback. A finger drags the stick and presses the button through the root
// canvas; the feeder reads the matching axis value and button bit, and the
// released stick puts the axis back in the centre.
#include "../fakes/vjoy_fake_server.h"
#include "tuvi/tst_canvas_support.h"

#include "data_router/data_router.h"
#include "io_ports_connector/io_ports_connector.h"
#include "io_ports_connector/io_ports_connector_gui.h"
#include "io_ports_connector/io_ports_connector_module.h"
#include "platform/paths.h"
#include "platform/resource_tree.h"
#include "platform/scene_registry.h"
#include "support/app_world.h"
#include "support/private_network.h"
#include "support/pump.h"
#include "tuvi/lib/widget_container.h"
#include "tuvi/lib/widget_panel.h"
#include "tuvi/logger/logger_module.h"
#include "tuvi/services/host_info_service.h"
#include "virtual_gamepads/multipad/multipad.h"
#include "virtual_gamepads/multipad/multipad_control.h"
#include "virtual_gamepads/virtual_gamepads_module.h"
#include "virtual_gamepads/widgets/action_widget/action_widget.h"
#include "virtual_gamepads/widgets/action_widget/main_gui.h"
#include "virtual_gamepads/widgets/widgets_factory.h"
#include "vjoyctrl/vjoyctrl.h"
#include "widget_panels/widget_panel_gui.h"
#include "widget_panels/widget_panel_task.h"
#include "widget_panels/widget_panels_main_gui.h"
#include "widget_panels/widget_panels_module.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tuvi_test;
using virtual_gamepads::ActionWidget;

namespace {

const QString STICK_X = QStringLiteral("tuvi/widget_panel_1/Stick 1/x_percent");
const QString BUTTON_PRESSED = QStringLiteral("tuvi/widget_panel_1/Button 1/pressed");
const QString AXIS_X = QStringLiteral("testpc/vjoy_server/vjoy1/axis_x");
const QString BUTTON_1 = QStringLiteral("testpc/vjoy_server/vjoy1/button1");

// The application on a phone-sized screen, with the journey's own steps.
struct App : AppWorld {
    explicit App(const QString& data_dir) : AppWorld(data_dir, QSize(480, 800)) {}
    // Frames on the test clock with the network's events between them.
    void frames(int n, vjoy_fake::FakeServer* server = nullptr) {
        tuvi_test::run_frames(*engine, n, after_frame(server));
    }
    template <class Pred> bool frames_until(Pred pred, vjoy_fake::FakeServer* server) {
        return tuvi_test::pump_frames(*engine, pred, 300, after_frame(server));
    }
    static tuvi_test::AfterStep after_frame(vjoy_fake::FakeServer* server) {
        return [server] {
            QCoreApplication::sendPostedEvents();
            if (server)
                server->drain();
        };
    }
    void finger(int index, QWidget* panel, QPoint at, std::optional<bool> down) {
        const QPointF pos = control_in_view(wm->window(), view, panel, at);
        auto* rc = tuvi::RootCanvas::instance();
        rc->handle_event(down ? touch(index, pos, *down) : drag(index, pos));
    }
    QVariant output(const QString& path) const {
        auto* p = qobject_cast<data_router::OutputPort*>(router->get_output_port(path));
        return p ? p->get_data() : QVariant();
    }
};

} // namespace

class GamepadVjoyE2e : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void stick_and_button_drive_the_feeder();
};

void GamepadVjoyE2e::initTestCase() {
    if (!in_private_namespace())
        QSKIP("not inside a private network namespace: the application scans at start-up");
    tuvi::register_scenes();
    tuvi::register_wm_scenes();
    tuvi::register_logger_scenes();
    tuvi::services::register_scenes();
    widget_panels::register_scenes();
    io_ports_connector::register_scenes();
    vjoyctrl::register_scenes();
    virtual_gamepads::register_scenes();
}

void GamepadVjoyE2e::stick_and_button_drive_the_feeder() {
    QTemporaryDir data;
    {
        // The user makes a panel with a stick and a button and saves it.
        App app(data.path());
        auto* module = app.module<widget_panels::WidgetPanelsModule>();
        auto* gamepads = app.module<virtual_gamepads::VirtualGamepadsModule>();
        QVERIFY(module && gamepads);
        app.wm->show_task(module->main_gui_task()->get_task_id());
        app.frames(3);
        QMetaObject::invokeMethod(module->main_gui_task()->get_gui()->button(QStringLiteral("new")),
                                  "click");
        auto* task = module->panel_task(QStringLiteral("1"));
        QVERIFY(task);
        tuvi::WidgetPanel* panel = task->gui()->panel();
        auto* factory = gamepads->widgets_factory();
        auto* stick = panel->add_widget(factory->task_id(virtual_gamepads::TYPE_STICK), {20, 20});
        QVERIFY(stick);
        stick->set_rect({20, 20, 200, 200});
        auto* button =
            panel->add_widget(factory->task_id(virtual_gamepads::TYPE_SINGLE_BUTTON), {260, 20});
        QVERIFY(button);
        button->set_rect({260, 20, 160, 160});
        QVERIFY(dynamic_cast<ActionWidget*>(button->get_widget()));
        QMetaObject::invokeMethod(task->gui()->button(QStringLiteral("save_button")), "click");
    }
    // The connector's saved connections, as its save button writes them.
    QDir(data.path()).mkpath(QStringLiteral("etc"));
    {
        QFile f(QDir(data.path()).filePath(io_ports_connector::CONF_FILE));
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QJsonObject doc{{QStringLiteral("version"), 0},
                              {QStringLiteral("connections"),
                               QJsonArray{QJsonObject{{QStringLiteral("output"), STICK_X},
                                                      {QStringLiteral("input"), AXIS_X},
                                                      {QStringLiteral("disabled"), false}},
                                          QJsonObject{{QStringLiteral("output"), BUTTON_PRESSED},
                                                      {QStringLiteral("input"), BUTTON_1},
                                                      {QStringLiteral("disabled"), false}}}}};
        f.write(QJsonDocument(doc).toJson());
    }

    App app(data.path());
    auto* module = app.module<widget_panels::WidgetPanelsModule>();
    QVERIFY(module);
    auto* task = module->panel_task(QStringLiteral("1"));
    QVERIFY(task);
    tuvi::WidgetPanel* panel = task->gui()->panel();
    const auto containers = panel->get_widget_containers();
    QCOMPARE(containers.size(), 2);
    auto* stick = dynamic_cast<ActionWidget*>(containers[0]->get_widget());
    auto* button = dynamic_cast<ActionWidget*>(containers[1]->get_widget());
    QVERIFY(stick && button);
    QCOMPARE(stick->main_gui()->pads().first()->multipad()->mode(),
             virtual_gamepads::Multipad::Stick);
    QCOMPARE(button->main_gui()->pads().first()->multipad()->mode(),
             virtual_gamepads::Multipad::Button);

    // The PC's feeder connects; its controller's ports appear and the saved
    // connections are made.
    vjoy_fake::FakeServer server;
    QVERIFY(server.start());
    QList<vjoy_fake::DecodedPacket> packets;
    server.on_datagram = [&](const vjoy_fake::FakeServer::Datagram& d) {
        if (auto p = vjoy_fake::decode_packet(d.bytes))
            packets.append(*p);
    };
    QVERIFY(
        app.core->open(QStringLiteral("vjoy://127.0.0.1:") + QString::number(server.tcp_port())));
    QVERIFY(app.frames_until([&] { return server.has_client(); }, &server));
    server.send_line(QStringLiteral("init TestPC %1 7").arg(server.udp_port()));
    server.send_line(QStringLiteral("vjoy_config 1 axis_x enabled"));
    server.send_line(QStringLiteral("vjoy_config 1 num_buttons 8"));
    server.send_line(QStringLiteral("vjoy_status 1 ok"));
    QVERIFY(app.frames_until([&] { return app.router->has_connection(STICK_X, AXIS_X); }, &server));
    QVERIFY(app.frames_until([&] { return app.router->has_connection(BUTTON_PRESSED, BUTTON_1); },
                             &server));

    app.wm->show_task(task->task_id());
    app.frames(3, &server);
    // The feeder's view of controller 1 once a datagram shows what is wanted.
    auto feeder_reads = [&](int axis_x, const QSet<int>& buttons) {
        packets.clear();
        return app.frames_until(
            [&] {
                if (packets.isEmpty())
                    return false;
                const vjoy_fake::DecodedController c = packets.last().controllers.value(1);
                return c.axes[0] == axis_x && c.buttons == buttons;
            },
            &server);
    };

    // The stick: down at its middle, 16 px right of it: half the radius of 32.
    const QPoint centre(120, 120);
    app.finger(0, panel, centre, true);
    app.finger(0, panel, centre + QPoint(8, 0), std::nullopt);
    app.finger(0, panel, centre + QPoint(16, 0), std::nullopt);
    QCOMPARE(app.output(STICK_X).toDouble(), 0.5);
    QVERIFY(feeder_reads(63, {}));

    // A second finger on the button.
    app.finger(1, panel, {340, 100}, true);
    QCOMPARE(app.output(BUTTON_PRESSED), QVariant(true));
    QVERIFY(feeder_reads(63, {0}));

    // Full right, past the radius: the centre follows and the axis is at its end.
    app.finger(0, panel, centre + QPoint(80, 0), std::nullopt);
    QCOMPARE(app.output(STICK_X).toDouble(), 1.0);
    QVERIFY(feeder_reads(127, {0}));

    // Letting go: the stick returns the axis to the centre, the button its bit.
    app.finger(0, panel, centre + QPoint(80, 0), false);
    QCOMPARE(app.output(STICK_X).toDouble(), 0.0);
    QVERIFY(feeder_reads(0, {0}));
    app.finger(1, panel, {340, 100}, false);
    QCOMPARE(app.output(BUTTON_PRESSED), QVariant(false));
    QVERIFY(feeder_reads(0, {}));
    // Every datagram from here on says the same.
    packets.clear();
    app.frames(10, &server);
    QVERIFY(!packets.isEmpty());
    for (const vjoy_fake::DecodedPacket& p : packets) {
        QCOMPARE(p.client_id, 7);
        QCOMPARE(p.controllers.value(1).axes[0], 0);
        QVERIFY(p.controllers.value(1).buttons.isEmpty());
    }
}

TUVI_TEST_MAIN_ON_SCREEN(GamepadVjoyE2e, 480, 800)

#include "gamepad_vjoy_e2e.moc"
