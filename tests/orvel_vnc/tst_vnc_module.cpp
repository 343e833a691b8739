// The "rfb" URL handler and the VNC module: URL forms, spawning, the task and
// its icon, connect notices, and kill in every state and inside every signal.
#include "orvel_vnc/connection_io_ports.h"
#include "orvel_vnc/rfb_client_gui.h"
#include "orvel_vnc/rfb_url.h"
#include "orvel_vnc/url_handler.h"
#include "platform/end.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/task.h"
#include "vnc_harness.h"

#include <QSignalSpy>

using orvel_vnc::OrvelVncModule;
using orvel_vnc::RfbUrl;
using C = orvel_vnc::Connection;

class TstVncModule : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        VncWorld::register_scenes();
        tuvi::services::register_scenes();
    }
    void url_forms_data();
    void url_forms();
    void handler_is_registered();
    void bare_scheme_spawns_rfb_client();
    void url_spawns_module_that_connects();
    void other_schemes_spawn_nothing();
    void task_has_name_icon_canvas();
    void task_takes_escape_while_the_viewer_has_the_keyboard();
    void icon_spins_from_connect_to_run_or_error();
    void updates_leave_the_task_alone();
    void kill_removes_task_and_frees_module();
    void kill_inside_each_signal_data();
    void kill_inside_each_signal();
    void password_stays_out_of_log_and_task();
};

void TstVncModule::url_forms_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    const int ignore = int(RfbUrl::Action::Ignore), dialog = int(RfbUrl::Action::ShowDialog),
              connect = int(RfbUrl::Action::Connect);
    const QString localhost = QStringLiteral("localhost");
    QTest::newRow("bare scheme") << "rfb" << dialog << QString() << 0;
    QTest::newRow("address") << "rfb://192.168.1.20" << connect << "192.168.1.20" << 5900;
    QTest::newRow("display") << "rfb://192.168.1.20:1" << connect << "192.168.1.20" << 5901;
    QTest::newRow("tcp port") << "rfb://192.168.1.20::5999" << connect << "192.168.1.20" << 5999;
    QTest::newRow("display only") << "rfb://:2" << connect << localhost << 5902;
    QTest::newRow("port only") << "rfb://::6100" << connect << localhost << 6100;
    QTest::newRow("empty server") << "rfb://" << connect << localhost << 5900;
    QTest::newRow("single colon") << "rfb://host:" << connect << "host" << 5900;
    QTest::newRow("double colon") << "rfb://host::" << connect << "host" << 0;
    QTest::newRow("no digits") << "rfb://host:x7" << connect << "host" << 5900;
    QTest::newRow("leading digits") << "rfb://host::12ab" << connect << "host" << 12;
    QTest::newRow("name") << "rfb://workstation.lan:3" << connect << "workstation.lan" << 5903;
    QTest::newRow("ipv6 display") << "rfb://[::1]:1" << connect << "::1" << 5901;
    QTest::newRow("ipv6 port") << "rfb://[fe80::1]::5901" << connect << "fe80::1" << 5901;
    QTest::newRow("ipv6 alone") << "rfb://[2001:db8::7]" << connect << "2001:db8::7" << 5900;
    QTest::newRow("empty brackets") << "rfb://[]:3" << connect << localhost << 5903;
    QTest::newRow("huge display") << "rfb://h:99999999" << connect << "h" << 65535 + 5900;
    QTest::newRow("other scheme") << "vnc://host:1" << ignore << QString() << 0;
    QTest::newRow("scheme prefix") << "rfbx" << ignore << QString() << 0;
    QTest::newRow("no slashes") << "rfb:host" << ignore << QString() << 0;
}

void TstVncModule::url_forms() {
    QFETCH(QString, url);
    QFETCH(int, action);
    QFETCH(QString, address);
    QFETCH(int, port);
    const RfbUrl u = orvel_vnc::parse_rfb_url(url);
    QCOMPARE(int(u.action), action);
    QCOMPARE(u.address, address);
    QCOMPARE(u.port, port);
}

void TstVncModule::handler_is_registered() {
    VncWorld w;
    const auto handlers = w.fx.core()->get_url_handlers();
    const auto it = std::find_if(handlers.begin(), handlers.end(), [](const QVariantMap& h) {
        return h.value(QStringLiteral("scheme")).toString() == QLatin1String("rfb");
    });
    QVERIFY(it != handlers.end());
    QCOMPARE(it->value(QStringLiteral("desc")).toString(), QStringLiteral("Open using RFB client"));
    QVERIFY(!it->value(QStringLiteral("icon")).value<QImage>().isNull());
}

void TstVncModule::bare_scheme_spawns_rfb_client() {
    VncWorld w;
    QVERIFY(w.fx.core()->open(QStringLiteral("rfb")));
    const auto modules = w.fx.core()->get_modules();
    QCOMPARE(modules.size(), 1);
    auto* m = qobject_cast<OrvelVncModule*>(modules.first());
    QVERIFY(m);
    QCOMPARE(m->objectName(), QStringLiteral("rfb_client"));
    QCOMPARE(m->connection()->get_connection_state(), C::CS_READY_TO_CONNECT);
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("open_connection_dialog"));
    QVERIFY(w.fx.log_texts(QStringLiteral("notice")).isEmpty());
}

void TstVncModule::url_spawns_module_that_connects() {
    VncWorld w;
    // The handler spawns and connects at once; on loopback an unused port fails.
    QVERIFY(w.fx.core()->open(QStringLiteral("rfb://[::1]:3")));
    const auto modules = w.fx.core()->get_modules();
    QCOMPARE(modules.size(), 1);
    auto* m = qobject_cast<OrvelVncModule*>(modules.first());
    QVERIFY(m);
    QCOMPARE(m->objectName(), QStringLiteral("orvel_vnc_module"));
    QCOMPARE(m->address(), QStringLiteral("::1"));
    QCOMPARE(m->port(), 5903);
    QCOMPARE(m->connection()->get_remote_address(), QStringLiteral("::1"));
    QCOMPARE(w.fx.log_texts(QStringLiteral("notice")),
             QStringList{QStringLiteral("Opening connection to ::1:5903")});
}

void TstVncModule::other_schemes_spawn_nothing() {
    VncWorld w;
    auto* handler = w.fx.core()->findChild<orvel_vnc::UrlHandler*>();
    QVERIFY(handler);
    handler->open(QStringLiteral("vnc://host:1"));
    handler->open(QStringLiteral("rfb:host"));
    QVERIFY(w.fx.core()->get_modules().isEmpty());
}

void TstVncModule::task_has_name_icon_canvas() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    QVERIFY(m);
    const QVariantMap p = w.fx.core()->get_task_properties(m->task_id()).toMap();
    QCOMPARE(p.value(QStringLiteral("name")).toString(), QStringLiteral("Orvel VNC"));
    QCOMPARE(p.value(QStringLiteral("icon")).value<QImage>(), OrvelVncModule::icon());
    QCOMPARE(p.value(QStringLiteral("canvas")).value<QObject*>(), m->canvas());
    QCOMPARE(m->canvas()->content(), m->gui());
    QCOMPARE(m->gui()->current_dialog(), QStringLiteral("open_connection_dialog"));
    // The task's kill op ends the module like the cancel button.
    const auto ops = p.value(QStringLiteral("ops")).toMap();
    platform::FuncRef::from(ops.value(QStringLiteral("kill"))).call();
    QVERIFY(m->ended());
    QVERIFY(w.fx.core()->get_task_list().isEmpty());
}

void TstVncModule::task_takes_escape_while_the_viewer_has_the_keyboard() {
    VncWorld w;
    QPointer<OrvelVncModule> m = w.spawn();
    const platform::FuncRef takes_escape =
        platform::FuncRef::from(w.fx.core()
                                    ->get_task_properties(m->task_id())
                                    .toMap()
                                    .value(tuvi::task_keys::TAKES_ESCAPE));
    QVERIFY(takes_escape.is_valid());
    auto takes = [&] {
        const QVariant v = takes_escape.call();
        return v.typeId() == QMetaType::Bool && v.toBool();
    };
    w.show_canvas(true);
    QVERIFY(!takes()); // the open-connection dialog
    w.establish();
    QVERIFY(takes());
    // Updates and the icon's changes keep the key.
    w.update({rfb_fake::solid_raw(0, 0, 4, 4, 0x102030)});
    QVERIFY(w.fx.core()
                ->get_task_properties(m->task_id())
                .toMap()
                .contains(tuvi::task_keys::TAKES_ESCAPE));
    QVERIFY(takes());
    w.show_canvas(false);
    QVERIFY(!takes());
    w.show_canvas(true);
    m->gui()->show_dialog(QStringLiteral("options_dialog"));
    QVERIFY(!takes());
    m->gui()->show_viewer();
    QVERIFY(takes());
    w.s->status = orvel_vnc::RfbStream::STATUS_ERROR;
    w.tick();
    QCOMPARE(w.c()->get_connection_state(), C::CS_ERROR);
    QVERIFY(!takes());
    m->kill();
    QVERIFY(!takes());
    w.fx.engine().flush_end_of_frame();
    QVERIFY(!m);
    QVERIFY(!takes());
}

void TstVncModule::icon_spins_from_connect_to_run_or_error() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    auto props = [&] { return w.fx.core()->get_task_properties(m->task_id()).toMap(); };
    auto spin = [&] { return props().value(QStringLiteral("icon_spin_speed"), 0.0).toDouble(); };
    auto icon = [&] { return props().value(QStringLiteral("icon")).value<QImage>(); };

    m->connect_to_server(QStringLiteral("10.1.2.3"), 5901);
    QCOMPARE(w.fx.log_texts(QStringLiteral("notice")),
             QStringList{QStringLiteral("Opening connection to 10.1.2.3:5901")});
    QCOMPARE(props().value(QStringLiteral("name")).toString(), QStringLiteral("VNC 10.1.2.3"));
    QCOMPARE(spin(), 5.0);
    QCOMPARE(icon(), OrvelVncModule::spinner_icon());
    w.tick();
    w.to_password();
    QCOMPARE(w.c()->get_connection_state(), C::CS_WAITING_FOR_PASSWORD);
    QCOMPARE(spin(), 5.0); // the prompt is part of the handshake
    w.c()->set_password(QStringLiteral("pw"));
    w.finish_auth(32, 16, "d");
    QCOMPARE(w.c()->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QCOMPARE(spin(), 0.0);
    QCOMPARE(icon(), OrvelVncModule::icon());

    // A failed connect stops the spinner too.
    w.s->open_fails = true;
    m->connect_to_server(QStringLiteral("10.1.2.3"), 5901);
    QCOMPARE(w.c()->get_connection_state(), C::CS_ERROR);
    QCOMPARE(spin(), 0.0);
    QCOMPARE(icon(), OrvelVncModule::icon());
}

void TstVncModule::updates_leave_the_task_alone() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    w.establish();
    QSignalSpy changed(w.fx.core(), &tuvi::Tuvi::task_changed);
    for (int i = 0; i < 3; ++i)
        w.update({rfb_fake::solid_raw(0, 0, 4, 4, 0x102030)});
    QCOMPARE(changed.count(), 0);
    QVERIFY(m->task_id() > 0);
}

void TstVncModule::kill_removes_task_and_frees_module() {
    VncWorld w;
    QPointer<OrvelVncModule> m = w.spawn();
    w.establish();
    QVERIFY(m->io_ports()->port_count() > 0);
    QCOMPARE(w.vnc_ports(), m->io_ports()->port_count());
    QSignalSpy removed(w.fx.core(), &tuvi::Tuvi::task_removed);
    m->kill();
    QCOMPARE(removed.count(), 1);
    QVERIFY(w.fx.core()->get_task_list().isEmpty());
    QCOMPARE(w.vnc_ports(), 0);
    QVERIFY(m); // freed at the end of the frame
    w.fx.engine().flush_end_of_frame();
    QVERIFY(!m);
    for (QObject* module : w.fx.core()->get_modules())
        QVERIFY(!module);
}

// Signals of the connection, and when each is sent.
enum class Sig {
    StateConnecting,
    StateVersion,
    StatePassword,
    StateRunning,
    Established,
    Desktop,
    Cursor,
    Bell,
    CutText,
    Error
};
Q_DECLARE_METATYPE(Sig)

void TstVncModule::kill_inside_each_signal_data() {
    QTest::addColumn<Sig>("sig");
    QTest::newRow("state connecting") << Sig::StateConnecting;
    QTest::newRow("state protocol version") << Sig::StateVersion;
    QTest::newRow("state waiting for password") << Sig::StatePassword;
    QTest::newRow("state server messages") << Sig::StateRunning;
    QTest::newRow("established") << Sig::Established;
    QTest::newRow("desktop changed") << Sig::Desktop;
    QTest::newRow("cursor changed") << Sig::Cursor;
    QTest::newRow("bell") << Sig::Bell;
    QTest::newRow("cut text") << Sig::CutText;
    QTest::newRow("connection error") << Sig::Error;
}

void TstVncModule::kill_inside_each_signal() {
    QFETCH(Sig, sig);
    VncWorld w;
    QPointer<OrvelVncModule> m = w.spawn();
    C* c = w.c();
    QPointer<orvel_vnc::RfbClientGui> gui = m->gui();
    int kills = 0;
    auto kill = [&] {
        ++kills;
        m->kill();
    };
    auto on_state = [&](int state) {
        if ((sig == Sig::StateConnecting && state == C::CS_CONNECTING) ||
            (sig == Sig::StateVersion && state == C::CS_RECEIVE_PROTOCOL_VERSION) ||
            (sig == Sig::StatePassword && state == C::CS_WAITING_FOR_PASSWORD) ||
            (sig == Sig::StateRunning && state == C::CS_RECEIVE_SERVER_MESSAGES))
            kill();
    };
    QObject::connect(c, &C::connection_state_changed, c, on_state);
    QObject::connect(c, &C::connection_established, c, [&] {
        if (sig == Sig::Established)
            kill();
    });
    QObject::connect(c, &C::desktop_fb_changed, c, [&] {
        if (sig == Sig::Desktop)
            kill();
    });
    QObject::connect(c, &C::cursor_fb_changed, c, [&] {
        if (sig == Sig::Cursor)
            kill();
    });
    QObject::connect(c, &C::bell_msg_received, c, [&] {
        if (sig == Sig::Bell)
            kill();
    });
    QObject::connect(c, &C::server_cut_text_msg_received, c, [&] {
        if (sig == Sig::CutText)
            kill();
    });
    QObject::connect(c, &C::connection_error, c, [&] {
        if (sig == Sig::Error)
            kill();
    });
    QSignalSpy added(w.fx.core(), &tuvi::Tuvi::task_added);
    QSignalSpy changed(w.fx.core(), &tuvi::Tuvi::task_changed);
    QSignalSpy ports(w.fx.router(), &data_router::DataRouter::input_port_added);
    QString dialog_at_kill;
    auto after_kill = [&] { return kills > 0; };

    // The whole session in one batch of server bytes per step; the kill falls
    // somewhere inside it.
    m->connect_to_server(QStringLiteral("10.1.2.3"), 5901);
    if (!after_kill())
        w.tick();
    if (!after_kill())
        w.to_password();
    if (!after_kill() && m)
        c->set_password(QStringLiteral("pw"));
    if (!after_kill())
        w.feed(QByteArray(16, 'x') + rfb_fake::u32(0) + rfb_fake::server_init(16, 8, "d") +
               rfb_fake::fb_update(2) + rfb_fake::solid_raw(0, 0, 16, 8, 0x336699) +
               rfb_fake::cursor(0, 0, 2, 2, 0xff0000, 0xc0) + rfb_fake::bell() +
               rfb_fake::server_cut_text("clip"));
    if (!after_kill()) {
        w.s->status = orvel_vnc::RfbStream::STATUS_CONNECTED + 7;
        w.tick();
    }
    QCOMPARE(kills, 1);
    QVERIFY(m && m->ended());
    dialog_at_kill = gui->current_dialog();
    const int tasks_changed = changed.count();
    const int ports_added = ports.count();

    // Whatever else happens before the frame ends reaches nobody.
    w.s->status = orvel_vnc::RfbStream::STATUS_CONNECTED;
    w.feed(rfb_fake::bell() + rfb_fake::server_cut_text("late"));
    QCOMPARE(changed.count(), tasks_changed);
    QCOMPARE(ports.count(), ports_added);
    QCOMPARE(gui->current_dialog(), dialog_at_kill);
    QVERIFY(w.fx.core()->get_task_list().isEmpty());
    QCOMPARE(w.vnc_ports(), 0);
    QCOMPARE(added.count(), 0);

    w.fx.engine().flush_end_of_frame();
    QVERIFY(!m);
    QVERIFY(!gui);
    w.fx.engine().advance(1.0);
}

void TstVncModule::password_stays_out_of_log_and_task() {
    VncWorld w;
    OrvelVncModule* m = w.spawn();
    const QString password = QStringLiteral("s3cret-pw");
    w.open();
    w.to_password();
    m->connection()->set_password(password);
    w.feed(QByteArray(16, 'x'));
    w.feed(rfb_fake::u32(1) + rfb_fake::counted("Authentication failed"));
    QCOMPARE(w.c()->get_connection_state(), C::CS_ERROR);
    for (const auto& e : w.fx.log())
        QVERIFY(!e.content.toString().contains(password));
    const QVariantMap p = w.fx.core()->get_task_properties(m->task_id()).toMap();
    for (auto it = p.begin(); it != p.end(); ++it)
        QVERIFY(!it.value().toString().contains(password));
    QVERIFY(!w.s->written.contains(password.toLatin1()));
}

QTEST_MAIN(TstVncModule)
#include "tst_vnc_module.moc"
