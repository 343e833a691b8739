#include "platform/node.h"
#include "rlib/rlib.h"
#include "support/core_fixture.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/logger/log_control.h"
#include "tuvi/logger/logger_module.h"
#include "vjoyctrl/connection.h"
#include "vjoyctrl/open_connection_dialog.h"
#include "vjoyctrl/update_packet.h"
#include "vjoyctrl/url_handler.h"
#include "vjoyctrl/vjoy_client.h"
#include "vjoyctrl/vjoyctrl.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>
#include <memory>

using namespace Qt::StringLiterals;

using namespace vjoyctrl;

class TstVjoyClient : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void url_parsing_data();
    void url_parsing();
    void opening_urls_data();
    void opening_urls();
    void start_shows_task_and_dialog();
    void dialog_connects_and_cancels();
    void dialog_keys();
    void init_creates_controllers();
    void config_and_status_messages();
    void repeated_init_keeps_controllers();
    void bad_init_values_send_nothing_data();
    void bad_init_values_send_nothing();
    void periodic_packets_and_merged_requests();
    void changes_within_frames_data();
    void changes_within_frames();
    void lost_connection_logged_once();
    void kill_removes_task_and_ports();
    void kill_ends_own_logger_only();
    void kill_during_a_put_sends_nothing();
    void own_logger_shows_own_entries();

  private:
    VjoyClient* spawn() {
        return qobject_cast<VjoyClient*>(
            mWorld->core()->spawn_module(QStringLiteral("vjoy_client")));
    }
    QList<VjoyClient*> clients() const {
        QList<VjoyClient*> out;
        for (QObject* m : mWorld->core()->get_modules())
            if (auto* c = qobject_cast<VjoyClient*>(m))
                out << c;
        return out;
    }
    int vjoy_input_ports() const {
        int n = 0;
        for (auto* port : mWorld->router()->get_input_ports())
            n += port->get_port_path().startsWith(QLatin1String("pc/"));
        return n;
    }
    // Error texts logged by the client or an object below it.
    QStringList errors_from(QObject* client) const {
        QStringList out;
        for (const auto& e : mWorld->log())
            for (QObject* o = e.source; o; o = o->parent())
                if (o == client && e.level == QLatin1String("error")) {
                    out << rlib::to_text(e.content);
                    break;
                }
        return out;
    }
    static void say(VjoyClient* client, const QString& line) {
        emit client->connection()->message_received(line);
    }
    // Receives every datagram waiting on mUdp.
    QList<QByteArray> datagrams() {
        QList<QByteArray> out;
        while (mUdp->hasPendingDatagrams()) {
            QByteArray d(int(mUdp->pendingDatagramSize()), Qt::Uninitialized);
            mUdp->readDatagram(d.data(), d.size());
            out << d;
        }
        return out;
    }

    std::unique_ptr<tuvi_test::CoreFixture> mWorld;
    std::unique_ptr<QUdpSocket> mUdp;
};

void TstVjoyClient::initTestCase() {
    tuvi::register_scenes();
    tuvi::register_logger_scenes();
    vjoyctrl::register_scenes();
}

void TstVjoyClient::init() {
    mWorld = std::make_unique<tuvi_test::CoreFixture>(
        tuvi_test::source_path(QStringLiteral("resources")));
    mUdp = std::make_unique<QUdpSocket>();
    QVERIFY(mUdp->bind(QHostAddress::LocalHost, 0));
}

void TstVjoyClient::cleanup() {
    mUdp.reset();
    mWorld.reset();
}

void TstVjoyClient::url_parsing_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    using A = VjoyUrl::Action;
    QTest::newRow("host and port") << "vjoy://10.0.0.5:900" << int(A::Connect) << "10.0.0.5" << 900;
    QTest::newRow("port only") << "vjoy://:900" << int(A::Connect) << "localhost" << 900;
    QTest::newRow("host only") << "vjoy://10.0.0.5" << int(A::Connect) << "10.0.0.5" << 6000;
    QTest::newRow("nothing") << "vjoy://" << int(A::Connect) << "localhost" << 6000;
    QTest::newRow("empty port") << "vjoy://h:" << int(A::Connect) << "h" << 0;
    QTest::newRow("letters port") << "vjoy://h:abc" << int(A::Connect) << "h" << 0;
    QTest::newRow("bare scheme") << "vjoy" << int(A::ShowDialog) << "" << 0;
    QTest::newRow("scheme and colon") << "vjoy:" << int(A::Ignore) << "" << 0;
    QTest::newRow("other form") << "vjoy:/h:1" << int(A::Ignore) << "" << 0;
    QTest::newRow("upper case") << "VJOY://h:1" << int(A::Ignore) << "" << 0;
}

void TstVjoyClient::url_parsing() {
    QFETCH(QString, url);
    QFETCH(int, action);
    QFETCH(QString, address);
    QFETCH(int, port);
    const VjoyUrl u = parse_vjoy_url(url);
    QCOMPARE(int(u.action), action);
    if (u.action == VjoyUrl::Action::Connect) {
        QCOMPARE(u.address, address);
        QCOMPARE(u.port, port);
    }
}

void TstVjoyClient::opening_urls_data() {
    // Loopback only: the forms with other hosts are covered by url_parsing.
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("spawned");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("dialog_visible");
    QTest::addColumn<QString>("error");
    QTest::newRow("address and port")
        << "vjoy://127.0.0.1:900" << 1 << "127.0.0.1" << 900 << false << "";
    QTest::newRow("defaults") << "vjoy://" << 1 << "localhost" << 6000 << false << "";
    QTest::newRow("bare scheme: dialog") << "vjoy" << 1 << "" << -1 << true << "";
    QTest::newRow("port out of range")
        << "vjoy://127.0.0.1:65536" << 1 << "127.0.0.1" << 65536 << false
        << "Failed to initialize connection: Could not connect to "
           "127.0.0.1:65536: not a valid address or port. Check both.";
    QTest::newRow("negative port") << "vjoy://127.0.0.1:-1" << 1 << "127.0.0.1" << -1 << false
                                   << "Failed to initialize connection: Could not connect to "
                                      "127.0.0.1:-1: not a valid address or port. Check both.";
    QTest::newRow("not ours") << "vjoy:x" << 0 << "" << 0 << false << "";
}

void TstVjoyClient::opening_urls() {
    QFETCH(QString, url);
    QFETCH(int, spawned);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, dialog_visible);
    QFETCH(QString, error);
    QVERIFY(mWorld->core()->open(url));
    const auto list = clients();
    QCOMPARE(list.size(), spawned);
    if (!spawned)
        return;
    VjoyClient* c = list.first();
    QCOMPARE(c->server_address(), address);
    QCOMPARE(c->server_tcp_port(), port);
    QCOMPARE(c->dialog()->isVisibleTo(c->gui()), dialog_visible);
    const QStringList failed =
        mWorld->log_texts().filter(QStringLiteral("Failed to initialize connection"));
    QCOMPARE(failed, error.isEmpty() ? QStringList() : QStringList{error});
}

void TstVjoyClient::start_shows_task_and_dialog() {
    VjoyClient* c = spawn();
    QVERIFY(c);
    const QVariantMap task = mWorld->core()->get_task_properties(c->task_id()).toMap();
    QCOMPARE(task.value(QStringLiteral("name")).toString(), QStringLiteral("vJoy Client"));
    QVERIFY(!task.value(QStringLiteral("icon")).value<QImage>().isNull());
    auto* canvas =
        qobject_cast<tuvi::Canvas*>(task.value(QStringLiteral("canvas")).value<QObject*>());
    QVERIFY(canvas);
    QCOMPARE(canvas, c->canvas());
    QCOMPARE(canvas->content(), c->gui());
    QCOMPARE(c->canvas()->objectName(), QStringLiteral("canvas"));
    QCOMPARE(c->gui()->objectName(), QStringLiteral("vjoy_client_gui"));
    QVERIFY(c->dialog()->isVisibleTo(c->gui()));
    for (const char* name : {"address_edit", "port_edit", "cancel_button", "connect_button"})
        QVERIFY2(c->dialog()->findChild<QWidget*>(QLatin1String(name)), name);
    for (const char* name :
         {"icon", "canvas", "controllers", "connection", "connection/io_timer", "update_packet"})
        QVERIFY2(platform::find_node(c, QLatin1String(name)), name);
    QVERIFY(c->controllers().isEmpty());
    mWorld->engine().advance(0.5);
    QVERIFY(datagrams().isEmpty());
}

void TstVjoyClient::dialog_connects_and_cancels() {
    VjoyClient* c = spawn();
    OpenConnectionDialog* d = c->dialog();
    QSignalSpy pressed(d, &OpenConnectionDialog::connect_button_pressed);
    d->address_edit()->setText(QStringLiteral("127.0.0.1"));
    // A port that is not one is refused in the dialog, never sent as 0.
    for (const char* bad : {"abc", "", "0", "65536", "-5"}) {
        d->port_edit()->setText(QString::fromLatin1(bad));
        d->connect_button()->click();
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(d->error_text(), QStringLiteral("The port is a number from 1 to 65535."));
        QVERIFY(d->isVisibleTo(c->gui()));
    }
    QCOMPARE(c->server_tcp_port(), -1);

    d->port_edit()->setText(QStringLiteral(" 6001 "));
    QCOMPARE(d->port_value(), 6001);
    d->connect_button()->click();
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0).at(1).toInt(), 6001);
    QCOMPARE(c->server_address(), QStringLiteral("127.0.0.1"));
    QCOMPARE(c->server_tcp_port(), 6001);
    QVERIFY(d->error_text().isEmpty());
    QVERIFY(!d->isVisibleTo(c->gui()));

    QPointer<VjoyClient> alive(c);
    const int task = c->task_id();
    d->cancel_button()->click();
    QVERIFY(mWorld->core()->get_task_properties(task).isNull());
    mWorld->engine().step_frame();
    QVERIFY(!alive);
}

void TstVjoyClient::dialog_keys() {
    OpenConnectionDialog d;
    QSignalSpy pressed(&d, &OpenConnectionDialog::connect_button_pressed);
    d.show();
    // The port field takes digits only.
    d.port_edit()->clear();
    QTest::keyClicks(d.port_edit(), QStringLiteral("7a0-0b1"));
    QCOMPARE(d.port_edit()->text(), QStringLiteral("7001"));
    // Enter in the address goes on to the port; Enter in the port connects.
    d.address_edit()->setText(QStringLiteral("host"));
    QTest::keyClick(d.address_edit(), Qt::Key_Return);
    QCOMPARE(pressed.count(), 0);
    QTest::keyClick(d.port_edit(), Qt::Key_Return);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0), (QVariantList{QStringLiteral("host"), 7001}));
    QTest::keyClick(d.port_edit(), Qt::Key_Enter);
    QCOMPARE(pressed.count(), 2);
    QVERIFY(d.connect_button()->isDefault());
    // Enter on a port that is not one says so.
    d.port_edit()->clear();
    QTest::keyClicks(d.port_edit(), QStringLiteral("0"));
    QTest::keyClick(d.port_edit(), Qt::Key_Return);
    QCOMPARE(pressed.count(), 2);
    QCOMPARE(d.error_text(), QStringLiteral("The port is a number from 1 to 65535."));
    // Typing again clears the note.
    QTest::keyClicks(d.port_edit(), QStringLiteral("1"));
    QVERIFY(d.error_text().isEmpty());
}

void TstVjoyClient::init_creates_controllers() {
    VjoyClient* c = spawn();
    say(c, QStringLiteral("init GamePC 5000 7"));
    QCOMPARE(c->server_hostname(), QStringLiteral("GamePC"));
    QCOMPARE(c->server_udp_port(), 5000);
    QCOMPARE(c->client_id(), 7);
    const auto ctrls = c->controllers();
    QCOMPARE(ctrls.size(), 16);
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(ctrls[i]->objectName(), QStringLiteral("vjoy_controller%1").arg(i + 1));
        QCOMPARE(ctrls[i]->get_id(), i + 1);
        QVERIFY(mWorld->router()->has_output_port(
            QStringLiteral("gamepc/vjoy_server/vjoy%1/status").arg(i + 1)));
    }
    // Every message is logged at debug level with its text.
    QVERIFY(mWorld->log_texts(QStringLiteral("debug"))
                .join(QLatin1Char('\n'))
                .contains(QStringLiteral("init GamePC 5000 7")));
}

void TstVjoyClient::config_and_status_messages() {
    VjoyClient* c = spawn();
    say(c, QStringLiteral("vjoy_config 1 axis_x enabled")); // before init: no controllers
    say(c, QStringLiteral("init pc 5000 7"));
    QVERIFY(!mWorld->router()->has_input_port(QStringLiteral("pc/vjoy_server/vjoy1/axis_x")));
    say(c, QStringLiteral("vjoy_config 1 axis_x enabled"));
    say(c, QStringLiteral("vjoy_config 16 num_buttons 3 extra"));
    for (const char* bad :
         {"vjoy_config 17 axis_x enabled", "vjoy_config 0 axis_x enabled",
          "vjoy_config -1 axis_x enabled", "vjoy_config x axis_x enabled",
          "vjoy_config 01 axis_y enabled", "vjoy_config", "vjoy_status", "hello 1 2"})
        say(c, QLatin1String(bad));
    QCOMPARE(vjoy_input_ports(), 4);
    QVERIFY(mWorld->router()->has_input_port(QStringLiteral("pc/vjoy_server/vjoy1/axis_x")));
    QVERIFY(mWorld->router()->has_input_port(QStringLiteral("pc/vjoy_server/vjoy16/button3")));

    say(c, QStringLiteral("vjoy_status 3 ok"));
    say(c, QStringLiteral("vjoy_status 17 ok"));
    auto status = [&](int id) {
        return qobject_cast<data_router::OutputPort*>(
                   mWorld->router()->get_output_port(
                       QStringLiteral("pc/vjoy_server/vjoy%1/status").arg(id)))
            ->get_data();
    };
    QCOMPARE(status(3), QVariant(QStringLiteral("ok")));
    QVERIFY(status(1).isNull());
    QCOMPARE(errors_from(c), QStringList());
}

void TstVjoyClient::repeated_init_keeps_controllers() {
    VjoyClient* c = spawn();
    c->connect_to_server(QStringLiteral("127.0.0.1"), 1);
    say(c, QStringLiteral("init pc 1 7"));
    say(c, QStringLiteral("vjoy_config 2 num_buttons 4"));
    const auto before = c->controllers();
    say(c,
        QStringLiteral("init other ") + QString::number(mUdp->localPort()) + QStringLiteral(" 9"));
    QCOMPARE(c->controllers(), before);
    QCOMPARE(c->client_id(), 9);
    QCOMPARE(c->server_udp_port(), int(mUdp->localPort()));
    QCOMPARE(mWorld->router()->get_output_ports().size(), 16);
    QVERIFY(mWorld->router()->has_input_port(QStringLiteral("pc/vjoy_server/vjoy2/button4")));
    mWorld->engine().advance(0.2);
    const auto got = datagrams();
    QVERIFY(!got.isEmpty());
    QCOMPARE(got.last(), QByteArray::fromHex("0A0009"));
}

void TstVjoyClient::bad_init_values_send_nothing_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("error");
    QTest::newRow("UDP port 0") << "0"
                                << "7"
                                << "_on_message_received(): Invalid UDP port in init: 0";
    QTest::newRow("UDP port 65536") << "65536"
                                    << "7"
                                    << "_on_message_received(): Invalid UDP port in init: 65536";
    QTest::newRow("UDP port text") << "udp"
                                   << "7"
                                   << "_on_message_received(): Invalid UDP port in init: udp";
    QTest::newRow("client id 65536") << "*"
                                     << "65536"
                                     << "_on_message_received(): Invalid client id in init: 65536";
    QTest::newRow("client id negative") << "*"
                                        << "-1"
                                        << "_on_message_received(): Invalid client id in init: -1";
    QTest::newRow("client id missing") << "*"
                                       << ""
                                       << "_on_message_received(): Invalid client id in init: ";
}

void TstVjoyClient::bad_init_values_send_nothing() {
    QFETCH(QString, port);
    QFETCH(QString, id);
    QFETCH(QString, error);
    if (port == QLatin1String("*"))
        port = QString::number(mUdp->localPort());
    VjoyClient* c = spawn();
    c->connect_to_server(QStringLiteral("127.0.0.1"), 1);
    mWorld->clear_log();
    say(c, QStringLiteral("init pc %1 %2").arg(port, id));
    QCOMPARE(c->controllers().size(), 16); // config still works
    QCOMPARE(mWorld->log_texts().filter(QStringLiteral("init")), QStringList{error});
    mWorld->engine().advance(0.5);
    QVERIFY(datagrams().isEmpty());
    QCOMPARE(mWorld->log_texts().filter(QStringLiteral("init")).size(), 1);
}

void TstVjoyClient::periodic_packets_and_merged_requests() {
    VjoyClient* c = spawn();
    c->connect_to_server(QStringLiteral("127.0.0.1"), 1);
    mWorld->engine().advance(0.5);
    QVERIFY(datagrams().isEmpty()); // nothing before init
    say(c, QStringLiteral("init pc %1 7").arg(mUdp->localPort()));
    say(c, QStringLiteral("vjoy_config 1 axis_x enabled"));
    say(c, QStringLiteral("vjoy_config 1 axis_y enabled"));
    say(c, QStringLiteral("vjoy_config 1 num_buttons 2"));

    // Idle: one packet per 0.05 s on average, each the bare header.
    auto& engine = mWorld->engine();
    engine.advance(1.0);
    const auto idle = datagrams();
    QVERIFY2(idle.size() >= 19 && idle.size() <= 21, qPrintable(QString::number(idle.size())));
    for (const QByteArray& d : idle)
        QCOMPARE(d, QByteArray::fromHex("0A0007"));

    // Three input changes in one frame: one packet, at the end of that frame.
    auto* router = mWorld->router();
    auto* pad_x = router->add_output_port(QStringLiteral("pad/x"));
    auto* pad_b = router->add_output_port(QStringLiteral("pad/b"));
    auto input = [&](const char* rel) {
        return qobject_cast<data_router::InputPort*>(
            router->get_input_port(QStringLiteral("pc/vjoy_server/vjoy1/") + QLatin1String(rel)));
    };
    QVERIFY(router->add_connection(pad_x, input("axis_x")));
    QVERIFY(router->add_connection(pad_b, input("button2")));
    // Step until a periodic packet has just gone, so the next frame has none due.
    for (int i = 0; i < 10 && datagrams().isEmpty(); ++i)
        engine.step_frame();
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&engine, &platform::Engine::frame, this, [=] {
        QObject::disconnect(*once);
        pad_x->put_data(1.0);
        pad_b->put_data(true);
        input("axis_y")->put_data(-0.5);
        QVERIFY(c->send_pending());
    });
    engine.step_frame();
    QVERIFY(!c->send_pending());
    const auto burst = datagrams();
    QCOMPARE(burst.size(), 1);
    QCOMPARE(burst.first().toHex(' '), QByteArray::fromHex("0A0007"
                                                           "0001"
                                                           "037FBF"
                                                           "000001FF")
                                           .toHex(' '));
    // The period restarts: nothing more in the next 0.05 s less one frame.
    engine.step_frame();
    QVERIFY(datagrams().isEmpty());
}

void TstVjoyClient::changes_within_frames_data() {
    // Each entry of "frames" is one frame's changes, "PORT=VALUE" separated by
    // ";" (PORT below pc/vjoy_server/); "sent" is the datagram each frame sent
    // after its changes, in hex, "-" for none. Client 7; before the first frame a
    // periodic packet has just gone and every value is at rest.
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QStringList>("sent");
    const QString idle = u"0A0007"_s;
    QTest::newRow("a move off the centre goes out in its frame")
        << QStringList{u"vjoy1/axis_x=0.5"_s, u"vjoy1/axis_x=0.6"_s, u"vjoy1/axis_x=-0.6"_s}
        << QStringList{u"0A0007 0001 013F 0000FF"_s, u"0A0007 0001 014C 0000FF"_s,
                       u"0A0007 0001 01CC 0000FF"_s};
    QTest::newRow("the changes of one frame merge into one datagram")
        << QStringList{u"vjoy1/axis_x=0.2;vjoy1/axis_x=0.5;vjoy1/axis_y=-0.5;vjoy1/button1=1"_s}
        << QStringList{u"0A0007 0001 033FBF 000000FF"_s};
    QTest::newRow("two controllers in one frame, one datagram")
        << QStringList{u"vjoy1/axis_x=1;vjoy2/button2=true"_s}
        << QStringList{u"0A0007 0003 017F 0000FF 00 000001FF"_s};
    QTest::newRow("out and back within a frame still sends the rest state")
        << QStringList{u"vjoy1/axis_x=0.5;vjoy1/axis_x=0"_s, QString()}
        << QStringList{idle, u"-"_s};
    QTest::newRow("a change within one packet step waits for the keep-alive")
        << QStringList{u"vjoy1/axis_x=0.5"_s, u"vjoy1/axis_x=0.501"_s, QString(), QString()}
        << QStringList{u"0A0007 0001 013F 0000FF"_s, u"-"_s, u"-"_s, u"0A0007 0001 013F 0000FF"_s};
    QTest::newRow("nothing changes: only the keep-alive, every 0.05 s")
        << QStringList{QString(), QString(), QString(), QString(), QString(), QString()}
        << QStringList{u"-"_s, u"-"_s, idle, u"-"_s, u"-"_s, idle};
    QTest::newRow("a send restarts the keep-alive period")
        << QStringList{QString(), u"vjoy1/button2=1"_s, QString(), QString(), QString()}
        << QStringList{u"-"_s, u"0A0007 0001 00 000001FF"_s, u"-"_s, u"-"_s,
                       u"0A0007 0001 00 000001FF"_s};
    QTest::newRow("a value equal to the held one sends nothing")
        << QStringList{u"vjoy1/axis_y=0.25"_s, u"vjoy1/axis_y=0.25"_s}
        << QStringList{u"0A0007 0001 021F 0000FF"_s, u"-"_s};
}

void TstVjoyClient::changes_within_frames() {
    QFETCH(QStringList, frames);
    QFETCH(QStringList, sent);
    VjoyClient* c = spawn();
    c->connect_to_server(QStringLiteral("127.0.0.1"), 1);
    say(c, QStringLiteral("init pc %1 7").arg(mUdp->localPort()));
    for (const char* id : {"1", "2"}) {
        say(c, QStringLiteral("vjoy_config %1 axis_x enabled").arg(QLatin1String(id)));
        say(c, QStringLiteral("vjoy_config %1 axis_y enabled").arg(QLatin1String(id)));
        say(c, QStringLiteral("vjoy_config %1 num_buttons 4").arg(QLatin1String(id)));
    }
    auto& engine = mWorld->engine();
    auto* router = mWorld->router();
    // One output port per input port, as a widget would drive it.
    QHash<QString, data_router::OutputPort*> sources;
    auto source = [&](const QString& rel) -> data_router::OutputPort* {
        if (auto* s = sources.value(rel))
            return s;
        auto* in = qobject_cast<data_router::InputPort*>(
            router->get_input_port(u"pc/vjoy_server/"_s + rel));
        auto* out = router->add_output_port(u"pad/"_s + rel);
        if (!in || !out || !router->add_connection(out, in))
            return nullptr;
        return sources[rel] = out;
    };
    // 60 frames/s, as while a finger is down: one fixed step per frame.
    engine.set_target_fps(60);
    engine.advance(0.2);
    datagrams();
    for (int i = 0; i < 10 && datagrams().isEmpty(); ++i)
        engine.step_frame();
    QStringList got;
    for (const QString& frame : frames) {
        bool ok = true;
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(&engine, &platform::Engine::frame, this, [&, once] {
            QObject::disconnect(*once);
            for (const QString& change : frame.split(u';', Qt::SkipEmptyParts)) {
                const QStringList kv = change.split(u'=');
                auto* out = source(kv[0]);
                ok = ok && out;
                if (out)
                    out->put_data(kv[1] == u"true"_s ? QVariant(true) : QVariant(kv[1]));
            }
        });
        engine.step_frame();
        QVERIFY2(ok, qPrintable(frame));
        QStringList hex;
        for (const QByteArray& d : datagrams())
            hex << QString::fromLatin1(d.toHex()).toUpper();
        got << (hex.isEmpty() ? u"-"_s : hex.join(u'|'));
    }
    for (QString& s : sent)
        s.remove(u' ');
    QCOMPARE(got, sent);
}

void TstVjoyClient::lost_connection_logged_once() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    server.close(); // refused from now on
    VjoyClient* c = spawn();
    mWorld->clear_log();
    c->connect_to_server(QStringLiteral("127.0.0.1"), port);
    for (int i = 0; i < 60; ++i) {
        mWorld->engine().step_frame();
        QCoreApplication::processEvents();
    }
    QCOMPARE(c->connection()->get_status(), Connection::STATUS_ERROR);
    QCOMPARE(mWorld->log_texts(),
             QStringList{QStringLiteral("Could not connect to 127.0.0.1:%1: connection refused. Is "
                                        "the vJoy server running?")
                             .arg(port)});
    QCOMPARE(mWorld->log_texts(QStringLiteral("debug")).count(QStringLiteral("connecting")), 1);
}

void TstVjoyClient::kill_removes_task_and_ports() {
    VjoyClient* c = spawn();
    say(c, QStringLiteral("init pc 5000 7"));
    say(c, QStringLiteral("vjoy_config 4 num_buttons 8"));
    QObject* holder = c->parent();
    const int task = c->task_id();
    QPointer<VjoyClient> alive(c);
    c->kill();
    QVERIFY(mWorld->core()->get_task_properties(task).isNull());
    QVERIFY(holder->children().isEmpty());
    mWorld->engine().step_frame();
    QVERIFY(!alive);
    QCOMPARE(mWorld->router()->get_output_ports().size(), 0);
    QCOMPARE(vjoy_input_ports(), 0);
}

void TstVjoyClient::kill_ends_own_logger_only() {
    VjoyClient* first = spawn();
    VjoyClient* second = spawn();
    QPointer<QObject> own = first->logger();
    QPointer<QObject> other = second->logger();
    auto* own_logger = qobject_cast<tuvi::LoggerModule*>(own.data());
    QVERIFY(own_logger);
    const int own_task = own_logger->task_id();
    const int other_task = qobject_cast<tuvi::LoggerModule*>(other.data())->task_id();
    first->kill();
    QVERIFY(mWorld->core()->get_task_properties(own_task).isNull());
    mWorld->engine().step_frame();
    QVERIFY(!own);
    QVERIFY(other);
    QVERIFY(!mWorld->core()->get_task_properties(other_task).isNull());
    QVERIFY(!mWorld->core()->get_task_properties(second->task_id()).isNull());
}

void TstVjoyClient::kill_during_a_put_sends_nothing() {
    // A listener on the same output port ends the client while the value is
    // being delivered; the client's own port comes after it in the connection
    // order. Nothing is sent once the client is killed, and it goes at the end of
    // the frame.
    VjoyClient* c = spawn();
    c->connect_to_server(QStringLiteral("127.0.0.1"), 1);
    say(c, QStringLiteral("init pc %1 7").arg(mUdp->localPort()));
    say(c, QStringLiteral("vjoy_config 1 num_buttons 2"));
    auto* router = mWorld->router();
    auto* pad = router->add_output_port(QStringLiteral("pad/b"));
    auto* killer = router->add_input_port(QStringLiteral("test/kill"));
    QPointer<VjoyClient> alive(c);
    connect(killer, &data_router::InputPort::data_changed, this, [alive] {
        if (alive)
            alive->kill();
    });
    QVERIFY(router->add_connection(pad, killer));
    QVERIFY(router->add_connection(pad,
                                   qobject_cast<data_router::InputPort*>(
                                       router->get_input_port(u"pc/vjoy_server/vjoy1/button1"_s))));
    mWorld->engine().advance(0.2);
    datagrams();
    pad->put_data(true);
    QVERIFY(alive);
    QVERIFY(c->controllers().first()->get_state().buttons[0]);
    mWorld->engine().step_frame();
    QVERIFY(!alive);
    QVERIFY(datagrams().isEmpty());
    QCOMPARE(vjoy_input_ports(), 0);
    // A value put after the end reaches nothing of the client.
    pad->put_data(false);
    mWorld->engine().advance(0.2);
    QVERIFY(datagrams().isEmpty());
}

void TstVjoyClient::own_logger_shows_own_entries() {
    VjoyClient* first = spawn();
    VjoyClient* second = spawn();
    auto* logger = qobject_cast<tuvi::LoggerModule*>(second->logger());
    QVERIFY(logger);
    QVERIFY(logger != first->logger());
    const QVariantMap task = mWorld->core()->get_task_properties(logger->task_id()).toMap();
    QCOMPARE(task.value(QStringLiteral("name")).toString(), QStringLiteral("Logger"));
    // Below its own module: entries of the connection object count as its own.
    say(second, QStringLiteral("init mine 0 1"));
    say(first, QStringLiteral("init theirs 0 1"));
    const QString shown = logger->log_view()->plain_text();
    QVERIFY2(shown.contains(QStringLiteral("init mine 0 1")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("Invalid UDP port in init: 0")));
    QVERIFY(!shown.contains(QStringLiteral("theirs")));
}

QTEST_MAIN(TstVjoyClient)
#include "tst_vjoy_client.moc"
