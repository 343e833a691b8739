// Gamepad layouts: the shipped files load and lie inside their size, broken
// files are refused with their path and the reason, and "New gamepad" on the
// panel list makes a panel whose widgets drive a vJoy controller of a feeder on
// loopback through connections the connector keeps.
#include "../fakes/vjoy_fake_server.h"
#include "tuvi/tst_canvas_support.h"

#include "data_router/data_router.h"
#include "io_ports_connector/connections_file.h"
#include "io_ports_connector/io_ports_connector.h"
#include "io_ports_connector/io_ports_connector_gui.h"
#include "io_ports_connector/io_ports_connector_module.h"
#include "platform/paths.h"
#include "platform/resource_tree.h"
#include "support/app_world.h"
#include "support/private_network.h"
#include "support/pump.h"
#include "tuvi/lib/widget_container.h"
#include "tuvi/lib/widget_panel.h"
#include "tuvi/logger/logger_module.h"
#include "tuvi/services/host_info_service.h"
#include "virtual_gamepads/virtual_gamepads_module.h"
#include "vjoyctrl/vjoyctrl.h"
#include "widget_panels/gamepad_layouts.h"
#include "widget_panels/gamepad_memory.h"
#include "widget_panels/new_gamepad_dialog.h"
#include "widget_panels/widget_panel_gui.h"
#include "widget_panels/widget_panel_task.h"
#include "widget_panels/widget_panels_main_gui.h"
#include "widget_panels/widget_panels_module.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tuvi_test;
using namespace widget_panels;

namespace {

const QStringList ALL_AXES{QStringLiteral("axis_x"),     QStringLiteral("axis_y"),
                           QStringLiteral("axis_z"),     QStringLiteral("axis_x_rot"),
                           QStringLiteral("axis_y_rot"), QStringLiteral("axis_z_rot"),
                           QStringLiteral("slider1"),    QStringLiteral("slider2")};

struct App : AppWorld {
    explicit App(const QString& data_dir) : AppWorld(data_dir, QSize(480, 800)) {}
    template <class Pred> bool frames_until(Pred pred, vjoy_fake::FakeServer* server) {
        return tuvi_test::pump_frames(*engine, pred, 300, [server] {
            QCoreApplication::sendPostedEvents();
            if (server)
                server->drain();
        });
    }
};

QPushButton* by_text(const QList<QPushButton*>& buttons, const QString& text) {
    for (QPushButton* b : buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

// Connects the app to a new feeder with controller 1 (axis x, y and 4 buttons).
bool connect_feeder(App& app, vjoy_fake::FakeServer& server) {
    if (!server.start() ||
        !app.core->open(u"vjoy://127.0.0.1:"_qs + QString::number(server.tcp_port())) ||
        !app.frames_until([&] { return server.has_client(); }, &server))
        return false;
    server.send_line(QStringLiteral("init TestPC %1 7").arg(server.udp_port()));
    server.send_line(QStringLiteral("vjoy_config 1 axis_x enabled"));
    server.send_line(QStringLiteral("vjoy_config 1 axis_y enabled"));
    server.send_line(QStringLiteral("vjoy_config 1 num_buttons 4"));
    return app.frames_until(
        [&] { return app.router->has_input_port(u"testpc/vjoy_server/vjoy1/button4"_qs); },
        &server);
}

} // namespace

class GamepadLayoutsE2e : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void shipped_layouts_load();
    void broken_layouts_are_refused_data();
    void broken_layouts_are_refused();
    void user_layouts_join_the_list();
    void choose_inputs_follows_the_controller_data();
    void choose_inputs_follows_the_controller();
    void new_gamepad_drives_the_feeder_data();
    void new_gamepad_drives_the_feeder();
    void later_makes_the_panel_alone();
    void the_panel_comes_back_with_its_controller();
};

void GamepadLayoutsE2e::initTestCase() {
    tuvi::register_scenes();
    tuvi::register_wm_scenes();
    tuvi::register_logger_scenes();
    tuvi::services::register_scenes();
    widget_panels::register_scenes();
    io_ports_connector::register_scenes();
    vjoyctrl::register_scenes();
    virtual_gamepads::register_scenes();
}

void GamepadLayoutsE2e::shipped_layouts_load() {
    QTemporaryDir data;
    platform::set_user_data_dir(data.path());
    platform::ResourceTree::set_root(source_path(QStringLiteral("resources")));
    QStringList errors;
    const QList<GamepadLayout> layouts = load_gamepad_layouts(&errors);
    QCOMPARE(errors, QStringList());
    QStringList names;
    for (const GamepadLayout& l : layouts) {
        names << l.name;
        const QRect area(QPoint(0, 0), l.size);
        for (const LayoutWidget& w : l.widgets) {
            QVERIFY2(area.contains(w.rect), qPrintable(l.name));
            QVERIFY(!layout_factory_name(w.type).isNull());
        }
        // No two widgets of a layout cover each other.
        for (qsizetype i = 0; i < l.widgets.size(); ++i)
            for (qsizetype j = i + 1; j < l.widgets.size(); ++j)
                QVERIFY2(
                    !l.widgets[i].rect.intersects(l.widgets[j].rect),
                    qPrintable(QStringLiteral("%1: %2 and %3").arg(l.name).arg(i + 1).arg(j + 1)));
    }
    QCOMPARE(names, (QStringList{QStringLiteral("Racing"), QStringLiteral("Simple"),
                                 QStringLiteral("Twin stick")}));
}

void GamepadLayoutsE2e::broken_layouts_are_refused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    const QByteArray head = R"({"version": 0, "name": "X", "size": [100, 100], "widgets": )";
    QTest::newRow("not JSON") << QByteArray("{\"version\": 0,") << "at offset";
    QTest::newRow("another version")
        << QByteArray(R"({"version": 1, "name": "X", "size": [100, 100], "widgets": []})")
        << "not a layout of version 0";
    QTest::newRow("no name") << QByteArray(R"({"version": 0, "size": [100, 100], "widgets": []})")
                             << "no name";
    QTest::newRow("bad size") << QByteArray(
                                     R"({"version": 0, "name": "X", "size": [100], "widgets": []})")
                              << "\"size\" is not";
    QTest::newRow("no widgets") << head + "[]}"
                                << "holds no widget";
    QTest::newRow("unknown type") << head + R"([{"type": "wheel", "rect": [0, 0, 10, 10]}]})"
                                  << "widget 1: unknown type \"wheel\"";
    QTest::newRow("rect outside the size")
        << head + R"([{"type": "stick", "rect": [50, 0, 60, 10]}]})"
        << "widget 1: \"rect\"";
    QTest::newRow("fractional rect") << head + R"([{"type": "stick", "rect": [0.5, 0, 10, 10]}]})"
                                     << "widget 1: \"rect\"";
    QTest::newRow("empty port list")
        << head + R"([{"type": "stick", "rect": [0, 0, 10, 10], "connect": {"x_percent": []}}]})"
        << "widget 1: connection \"x_percent\" names no controller port";
    QTest::newRow("config not an object")
        << head + R"([{"type": "stick", "rect": [0, 0, 10, 10], "config": 3}]})"
        << "\"config\" is not an object";
}

void GamepadLayoutsE2e::broken_layouts_are_refused() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    const LayoutResult r = parse_layout(text, QStringLiteral("/d/etc/gamepad_layouts/x.json"));
    QVERIFY(!r.layout);
    QVERIFY2(r.error.startsWith(QStringLiteral("/d/etc/gamepad_layouts/x.json: ")),
             qPrintable(r.error));
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
}

void GamepadLayoutsE2e::user_layouts_join_the_list() {
    QTemporaryDir data;
    platform::set_user_data_dir(data.path());
    platform::ResourceTree::set_root(source_path(QStringLiteral("resources")));
    QDir(data.path()).mkpath(USER_LAYOUTS_DIR);
    auto write = [&](const char* name, const QByteArray& text) {
        QFile f(data.path() + QLatin1Char('/') + USER_LAYOUTS_DIR + QLatin1Char('/') +
                QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("mine.json", R"({"version": 0, "name": "Mine", "size": [200, 100], "widgets":
        [{"type": "button", "rect": [0, 0, 100, 100], "connect": {"pressed": "button9"}}]})");
    // Replaces the shipped layout of the same name.
    write("simple.json", R"({"version": 0, "name": "Simple", "size": [100, 100], "widgets":
        [{"type": "trigger", "rect": [0, 0, 50, 100]}]})");
    write("broken.json", "{");
    write("notes.txt", "not a layout");
    QStringList errors;
    const QList<GamepadLayout> layouts = load_gamepad_layouts(&errors);
    QStringList names;
    for (const GamepadLayout& l : layouts)
        names << l.name;
    QCOMPARE(names, (QStringList{QStringLiteral("Mine"), QStringLiteral("Racing"),
                                 QStringLiteral("Simple"), QStringLiteral("Twin stick")}));
    QCOMPARE(layouts[2].widgets.size(), 1);
    QCOMPARE(layouts[2].widgets[0].type, QStringLiteral("trigger"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(data.path() + QLatin1Char('/') + USER_LAYOUTS_DIR +
                                  QStringLiteral("/broken.json: ")),
             qPrintable(errors[0]));
}

void GamepadLayoutsE2e::choose_inputs_follows_the_controller_data() {
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QStringList>("inputs");
    // The right stick and the two triggers of "Twin stick", in file order (the
    // sticks choose first): the right stick's x and y, then L2 and R2.
    QTest::newRow("all axes: rx/ry for the stick, z/rz for the triggers")
        << ALL_AXES
        << QStringList{u"axis_x_rot"_qs, u"axis_y_rot"_qs, u"axis_z"_qs, u"axis_z_rot"_qs};
    QTest::newRow("x, y, z, rz: z/rz for the stick, sliders for the triggers")
        << QStringList{u"axis_x"_qs,     u"axis_y"_qs,  u"axis_z"_qs,
                       u"axis_z_rot"_qs, u"slider1"_qs, u"slider2"_qs}
        << QStringList{u"axis_z"_qs, u"axis_z_rot"_qs, u"slider1"_qs, u"slider2"_qs};
    QTest::newRow("nothing published: the first names")
        << QStringList{}
        << QStringList{u"axis_x_rot"_qs, u"axis_y_rot"_qs, u"axis_z"_qs, u"axis_z_rot"_qs};
}

void GamepadLayoutsE2e::choose_inputs_follows_the_controller() {
    QFETCH(QStringList, available);
    QFETCH(QStringList, inputs);
    platform::ResourceTree::set_root(source_path(QStringLiteral("resources")));
    QFile f(source_path(QStringLiteral("resources/widget_panels/gamepad_layouts/twin_stick.json")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const LayoutResult r = parse_layout(f.readAll(), f.fileName());
    QVERIFY2(r.layout, qPrintable(r.error));
    QStringList got;
    for (const ChosenInput& c : choose_inputs(*r.layout, available))
        if (!c.input.startsWith(u"button"_qs) && c.input != u"axis_x"_qs && c.input != u"axis_y"_qs)
            got << c.input;
    QCOMPARE(got, inputs);
}

void GamepadLayoutsE2e::new_gamepad_drives_the_feeder_data() {
    // What the feeder reads on controller 1 when every output port of the made
    // panel gives its full value: the axes (at 127) and the pressed buttons.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("axes");
    QTest::addColumn<QList<int>>("buttons");
    QTest::newRow("Twin stick") << "Twin stick" << ALL_AXES.mid(0, 6)
                                << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16};
    QTest::newRow("Racing") << "Racing" << QStringList{u"axis_x"_qs, u"axis_z"_qs, u"axis_z_rot"_qs}
                            << QList<int>{1, 2, 3, 4};
    QTest::newRow("Simple") << "Simple" << QStringList{u"axis_x"_qs, u"axis_y"_qs}
                            << QList<int>{1, 2};
}

void GamepadLayoutsE2e::new_gamepad_drives_the_feeder() {
    if (!in_private_namespace())
        QSKIP("not inside a private network namespace: the application scans at start-up");
    QFETCH(QString, layout);
    QFETCH(QStringList, axes);
    QFETCH(QList<int>, buttons);
    QTemporaryDir data;
    App app(data.path());
    vjoy_fake::FakeServer server;
    QVERIFY(server.start());
    QList<vjoy_fake::DecodedPacket> packets;
    server.on_datagram = [&](const vjoy_fake::FakeServer::Datagram& d) {
        if (auto p = vjoy_fake::decode_packet(d.bytes))
            packets.append(*p);
    };
    QVERIFY(app.core->open(u"vjoy://127.0.0.1:"_qs + QString::number(server.tcp_port())));
    QVERIFY(app.frames_until([&] { return server.has_client(); }, &server));
    server.send_line(QStringLiteral("init TestPC %1 7").arg(server.udp_port()));
    for (const QString& a : ALL_AXES)
        server.send_line(QStringLiteral("vjoy_config 1 %1 enabled").arg(a));
    server.send_line(QStringLiteral("vjoy_config 1 num_buttons 16"));
    server.send_line(QStringLiteral("vjoy_config 2 axis_x enabled"));
    QVERIFY(app.frames_until(
        [&] { return app.router->has_input_port(u"testpc/vjoy_server/vjoy2/axis_x"_qs); },
        &server));

    auto* module = app.module<WidgetPanelsModule>();
    QVERIFY(module);
    app.wm->show_task(module->main_gui_task()->get_task_id());
    auto* dialog = module->main_gui_task()->get_gui()->findChild<NewGamepadDialog*>();
    QVERIFY(dialog);
    QMetaObject::invokeMethod(dialog->open_button(), "click");
    QVERIFY(dialog->isVisible());
    QStringList controllers;
    for (QPushButton* b : dialog->controller_buttons())
        controllers << b->text();
    QCOMPARE(controllers, (QStringList{u"Later"_qs, u"vJoy 1"_qs, u"vJoy 2"_qs}));
    QVERIFY(dialog->controller_buttons()[1]->isChecked());
    QVERIFY(!dialog->button(u"gamepad_make"_qs)->isEnabled());
    QPushButton* choice = by_text(dialog->layout_buttons(), layout);
    QVERIFY(choice);
    QMetaObject::invokeMethod(choice, "click");
    QVERIFY(dialog->button(u"gamepad_make"_qs)->isEnabled());
    QMetaObject::invokeMethod(dialog->button(u"gamepad_make"_qs), "click");
    QVERIFY(!dialog->isVisible());

    auto* task = module->panel_task(u"1"_qs);
    QVERIFY(task);
    QCOMPARE(module->main_gui_task()->get_gui()->item(u"1"_qs)->text(), layout + u" (vJoy 1)"_qs);
    tuvi::WidgetPanel* panel = task->gui()->panel();
    const GamepadLayout* chosen = nullptr;
    for (const GamepadLayout& l : dialog->layouts())
        if (l.name == layout)
            chosen = &l;
    QVERIFY(chosen);
    const auto containers = panel->get_widget_containers();
    QCOMPARE(containers.size(), chosen->widgets.size());
    for (qsizetype i = 0; i < containers.size(); ++i)
        QCOMPARE(containers[i]->geometry(), chosen->widgets[i].rect);
    QCOMPARE(panel->design_size(), chosen->size);

    // The connections are made and kept in the connector's file.
    const auto saved = io_ports_connector::load_connections_file(
        io_ports_connector::IoPortsConnectorGui::conf_path());
    QVERIFY(!saved.connections.isEmpty());
    for (const auto& c : saved.connections) {
        QVERIFY2(app.router->has_connection(c.output, c.input),
                 qPrintable(c.output + u" -> "_qs + c.input));
        QVERIFY(c.input.startsWith(u"testpc/vjoy_server/vjoy1/"_qs));
    }
    // Full values on every connected output port reach the feeder.
    for (const auto& c : saved.connections) {
        auto* out = qobject_cast<data_router::OutputPort*>(app.router->get_output_port(c.output));
        QVERIFY2(out, qPrintable(c.output));
        out->put_data(c.input.startsWith(u"button"_qs, Qt::CaseInsensitive) ||
                              c.input.contains(u"/button"_qs)
                          ? QVariant(true)
                          : QVariant(1.0));
    }
    QSet<int> want_buttons;
    for (int b : buttons)
        want_buttons.insert(b - 1);
    std::array<int, 8> want_axes{};
    for (const QString& a : axes)
        want_axes[size_t(ALL_AXES.indexOf(a))] = 127;
    packets.clear();
    QVERIFY(app.frames_until([&] { return !packets.isEmpty(); }, &server));
    const vjoy_fake::DecodedController got = packets.last().controllers.value(1);
    QCOMPARE(got.axes, want_axes);
    QCOMPARE(got.buttons, want_buttons);
}

void GamepadLayoutsE2e::later_makes_the_panel_alone() {
    if (!in_private_namespace())
        QSKIP("not inside a private network namespace: the application scans at start-up");
    QTemporaryDir data;
    App app(data.path());
    auto* module = app.module<WidgetPanelsModule>();
    QVERIFY(module);
    auto* dialog = module->main_gui_task()->get_gui()->findChild<NewGamepadDialog*>();
    QVERIFY(dialog);
    dialog->open();
    // No controller: only "Later", chosen, and a note on where to connect later.
    QCOMPARE(dialog->controller_buttons().size(), 1);
    QVERIFY(dialog->controller_buttons()[0]->isChecked());
    QVERIFY(dialog->errors_label()->text().contains(u"I/O Ports Connector"_qs));
    // Cancel makes nothing and brings the list back.
    QMetaObject::invokeMethod(dialog->button(u"gamepad_cancel"_qs), "click");
    QVERIFY(!dialog->isVisible());
    QVERIFY(module->main_gui_task()->get_gui()->items().isEmpty());
    QVERIFY(!dialog->open_button()->isHidden());
    dialog->open();
    QMetaObject::invokeMethod(by_text(dialog->layout_buttons(), u"Simple"_qs), "click");
    QCOMPARE(dialog->make(), u"1"_qs);
    QCOMPARE(module->main_gui_task()->get_gui()->item(u"1"_qs)->text(), u"Simple"_qs);
    QCOMPARE(module->panel_task(u"1"_qs)->gui()->panel()->get_widget_containers().size(), 3);
    QVERIFY(app.router->get_connections().isEmpty());
    QVERIFY(!QFile::exists(io_ports_connector::IoPortsConnectorGui::conf_path()));
}

void GamepadLayoutsE2e::the_panel_comes_back_with_its_controller() {
    if (!in_private_namespace())
        QSKIP("not inside a private network namespace: the application scans at start-up");
    QTemporaryDir data;
    {
        App app(data.path());
        vjoy_fake::FakeServer server;
        QVERIFY(connect_feeder(app, server));
        auto* module = app.module<WidgetPanelsModule>();
        auto* dialog = module->main_gui_task()->get_gui()->findChild<NewGamepadDialog*>();
        QVERIFY(dialog);
        dialog->open();
        QMetaObject::invokeMethod(by_text(dialog->layout_buttons(), u"Simple"_qs), "click");
        QCOMPARE(dialog->make(), u"1"_qs);
        QCOMPARE(dialog->memory()->panel_for(u"testpc/vjoy_server/vjoy1"_qs), u"1"_qs);
        // Made while the controller is there: nothing is brought up by itself.
        app.wm->show_task(module->main_gui_task()->get_task_id());
        QVERIFY(!app.frames_until(
            [&] { return app.wm->active_task_id() != module->main_gui_task()->get_task_id(); },
            &server));
    }
    // The next start: the list brings the panel back, the feeder connects, and the
    // panel comes to the front after the vJoy client's own task.
    App app(data.path());
    auto* module = app.module<WidgetPanelsModule>();
    WidgetPanelTask* task = module->panel_task(u"1"_qs);
    QVERIFY(task);
    app.wm->show_task(module->main_gui_task()->get_task_id());
    vjoy_fake::FakeServer server;
    QVERIFY(connect_feeder(app, server));
    QVERIFY(app.frames_until([&] { return app.wm->active_task_id() == task->task_id(); }, &server));
    // The memory is kept in its file.
    QFile f(data.path() + u"/"_qs + GamepadMemory::FILE_PATH);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("\"testpc/vjoy_server/vjoy1\":\"1\""));
}

TUVI_TEST_MAIN_ON_SCREEN(GamepadLayoutsE2e, 480, 800)
#include "gamepad_layouts_e2e.moc"
