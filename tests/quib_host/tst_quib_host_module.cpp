#include "quib_host_harness.h"

#include "platform/func_ref.h"
#include "platform/node.h"
#include "quib_host/quib_widget.h"
#include "quib_host/service_request.h"
#include "quib_host/url_handler.h"
#include "tuvi/lib/widget_contract.h"

#include <QDir>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QSignalSpy>

#include <numbers>

using namespace Qt::StringLiterals;
using namespace quib_host;
using quib_test::Harness;

class TstQuibHostModule : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void start_sets_variables_then_ready();
    void variables_and_signals();
    void api_relays_signals();
    void log_entries_with_bad_source_or_level_dropped_data();
    void log_entries_with_bad_source_or_level_dropped();
    void service_request_bytes();
    void waiting_ends_after_30_s_with_retry();
    void a_download_ends_the_wait();
    void no_free_port_keeps_interface_closed_data();
    void no_free_port_keeps_interface_closed();
    void reopening_closes_old_streams();
    void only_the_access_point_may_connect();
    void at_most_sixteen_connections();
    void connection_marks();
    void gone_peers_removed();
    void zolm_lines_reach_the_host();
    void flooding_peer_held_back();
    void send_forms_data();
    void send_forms();
    void send_reaches_the_peer();
    void udp_targets_of_a_quib_data();
    void udp_targets_of_a_quib();
    void datagrams_per_second_bounded();
    void quib_opens_interfaces_on_its_networks_only();
    void udp_send_to_a_connection_address();
    void package_unpacked_at_fixed_step_then_confirmed();
    void declining_keeps_status_screen();
    void second_package_refused();
    void refusals_reach_the_log();
    void truncated_package_not_instanced();
    void failed_instancing_logged();
    void error_rings_only_while_status_shown();
    void remove_quib_shows_status_again();
    void lost_peer_shown_over_the_quib();
    void removed_runtime_freed_at_end_of_frame();
    void paths_data();
    void paths();
    void tmp_dir();
    void show_region_and_icon();
    void go_back_asks_the_quib();
    void widget_factory_added_twice();
    void widget_factory_makes_panel_widgets();
    void zolm_extensions();
    void zolm_extension_through_a_line();
    void timer_periods();
    void emblem_turns();
    void displayed_and_concealed_signals();
    void kill_removes_tasks();
    void url_parsing_data();
    void url_parsing();
    void url_opens_a_host();
    void access_point_named_from_the_scan();
    void api_call_by_name();

  private:
    // Pushes a package over an accepted stream and unpacks it.
    bool push_package(QTcpSocket* s, const QByteArray& pkg) {
        s->write("/load_quib " + QByteArray::number(pkg.size()) + "\n" + pkg);
        return h->run_until([&] { return h->host->awaiting_confirmation(); });
    }
    bool run_quib() {
        QTcpSocket* s = h->accepted_stream();
        if (!s || !push_package(s, quib_test::small_package()))
            return false;
        h->host->confirm_run();
        return h->host->quib() != nullptr;
    }
    std::unique_ptr<Harness> h;
};

void TstQuibHostModule::initTestCase() {
    tuvi::register_scenes();
    quib_host::register_scenes();
}

void TstQuibHostModule::init() {
    h = std::make_unique<Harness>();
}

void TstQuibHostModule::cleanup() {
    h.reset();
}

void TstQuibHostModule::start_sets_variables_then_ready() {
    QVERIFY(h->spawn());
    const QVariantMap task = h->task();
    QCOMPARE(task.value(u"name"_s).toString(), u"Quib Host"_s);
    QCOMPARE(h->world.core()->get_task(h->host->task_id())->canvas(), h->host->status_canvas());
    QVERIFY(!task.value(u"icon"_s).value<QImage>().isNull());
    // The five variables, in order, before "Ready".
    QStringList order;
    int ready_at = -1;
    for (const auto& e : h->world.log()) {
        const QString text = e.content.toString();
        if (text.startsWith(u"set_variable(): "))
            order << text.mid(16).section(u" = "_s, 0, 0);
        if (e.level == u"notice" && e.content.toString() == u"Ready")
            ready_at = int(order.size());
    }
    QCOMPARE(order, (QStringList{u"QUIBHOST/VERSION"_s, u"QUIBHOST/OS"_s, u"QUIBHOST/MODEL"_s,
                                 u"QUIBHOST/LOCALE"_s, u"QUIBHOST/SETUP_PROGRESS"_s}));
    QCOMPARE(ready_at, 5);
    QCOMPARE(h->host->get_variable(u"quibhost/version"_s), u"0.0.0"_s);
    QVERIFY(h->host->get_variable(u"QUIBHOST/OS"_s).startsWith(u"TUVI/"_s));
    QCOMPARE(h->host->get_variable(u"QUIBHOST/SETUP_PROGRESS"_s), u"0"_s);
    QCOMPARE(h->host->net_interface_state(), QuibHostModule::NET_INTERFACE_STATE_CLOSED);
    QCOMPARE(h->host->status_screen()->text(), u"Not connected to a quib access point"_s);
}

void TstQuibHostModule::variables_and_signals() {
    QVERIFY(h->spawn());
    QSignalSpy s1(h->host, &QuibHostModule::var_changed1);
    QSignalSpy s2(h->host, &QuibHostModule::var_changed2);
    QSignalSpy s3(h->host, &QuibHostModule::var_changed3);
    QList<int> order;
    connect(h->host, &QuibHostModule::var_changed1, this, [&] { order << 1; });
    connect(h->host, &QuibHostModule::var_changed2, this, [&] { order << 2; });
    connect(h->host, &QuibHostModule::var_changed3, this, [&] { order << 3; });

    QCOMPARE(h->host->set_variable(u"mode"_s, u"A"_s), QVariant(QString()));
    QCOMPARE(s1.size(), 1);
    QCOMPARE(s1.at(0).at(0).toString(), u"MODE"_s);
    QCOMPARE(s2.at(0), (QVariantList{u"MODE"_s, u"A"_s}));
    QCOMPARE(s3.at(0), (QVariantList{u"MODE"_s, u"A"_s, QString()}));
    QCOMPARE(order, (QList<int>{1, 2, 3}));

    // The same value again: no signal, no result.
    QVERIFY(h->host->set_variable(u"Mode"_s, u"A"_s).isNull());
    QCOMPARE(s1.size(), 1);
    QCOMPARE(h->host->get_variable(u"mode"_s), u"A"_s);
    QCOMPARE(h->host->get_variable(u"never_set"_s), QString());

    h->host->set_variable(u"mode"_s, u"B"_s);
    QCOMPARE(s3.at(1), (QVariantList{u"MODE"_s, u"B"_s, u"A"_s}));
    QVERIFY(h->host->get_variables().contains(u"MODE"_s));
}

void TstQuibHostModule::api_relays_signals() {
    QVERIFY(h->spawn());
    QuibHostApi* api = h->host->api();
    QCOMPARE(api->objectName(), u"quib_host_api"_s);
    QSignalSpy v1(api, &QuibHostApi::var_changed1);
    QSignalSpy v3(api, &QuibHostApi::var_changed3);
    QSignalSpy logs(api, &QuibHostApi::new_log_entry3);
    api->set_var(u"x"_s, u"1"_s);
    QCOMPARE(v1.size(), 1);
    QCOMPARE(v3.at(0), (QVariantList{u"X"_s, u"1"_s, QString()}));
    QCOMPARE(api->get_var(u"X"_s), u"1"_s);
    QVERIFY(api->get_var_list().contains(u"X"_s));
    logs.clear();
    QCOMPARE(api->log_notice(h->host, u"hello"_s), QVariant(QString()));
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.at(0).at(1).toString(), u"notice"_s);
    QVERIFY(h->texts(u"notice"_s).contains(u"hello"_s));
}

void TstQuibHostModule::log_entries_with_bad_source_or_level_dropped_data() {
    QTest::addColumn<bool>("in_tree");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("taken");
    QTest::newRow("debug") << true << u"debug"_s << true;
    QTest::newRow("error") << true << u"error"_s << true;
    QTest::newRow("unknown level") << true << u"warning"_s << false;
    QTest::newRow("source outside the tree") << false << u"notice"_s << false;
}

void TstQuibHostModule::log_entries_with_bad_source_or_level_dropped() {
    QFETCH(bool, in_tree);
    QFETCH(QString, level);
    QFETCH(bool, taken);
    QVERIFY(h->spawn());
    QObject outside;
    QSignalSpy spy(h->host, &QuibHostModule::new_log_entry3);
    const QVariant result =
        h->host->add_log_entry(in_tree ? h->host->connections_node() : &outside, level, u"x"_s);
    QCOMPARE(!result.isNull(), taken);
    QCOMPARE(spy.size(), taken ? 1 : 0);
    QCOMPARE(h->texts(level).contains(u"x"_s), taken);
}

void TstQuibHostModule::service_request_bytes() {
    QVERIFY(h->spawn_open());
    QCOMPARE(h->host->net_interface_state(), QuibHostModule::NET_INTERFACE_STATE_OPENING);
    const int tcp = h->host->tcp_port();
    const int udp = h->host->udp_port();
    QVERIFY(tcp >= 22000 && udp >= 22000);
    QList<QByteArray> got;
    QVERIFY(h->wait_datagrams(2, &got));
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0], "#service_request " + QByteArray::number(tcp) + ' ' + QByteArray::number(udp) +
                         " default" + QByteArray(1, '\0'));
    QByteArray binary(32, '\0');
    binary[1] = 0x02;
    binary[2] = char(tcp >> 8);
    binary[3] = char(tcp & 0xFF);
    binary[4] = char(udp >> 8);
    binary[5] = char(udp & 0xFF);
    binary.replace(16, 7, "default");
    QCOMPARE(got[1], binary);
    const QStringList notices = h->texts(u"notice"_s);
    QVERIFY(notices.contains(u"Listening on TCP port "_s + QString::number(tcp)));
    QVERIFY(notices.contains(u"Listening on UDP port "_s + QString::number(udp)));
    QVERIFY(notices.contains(u"Sending service request to\n\t127.0.0.1:"_s +
                             QString::number(h->apUdp->localPort())));
    QCOMPARE(h->host->status_screen()->text(), u"Waiting for a quib from 127.0.0.1"_s);
    // A datagram from the access point is read and dropped.
    h->apUdp->writeDatagram("hb", QHostAddress::LocalHost, quint16(udp));
    QVERIFY(h->run_until([&] {
        for (const auto& e : h->world.log())
            if (e.content.toString() == u"_network_poll(): datagram of 2 bytes from 127.0.0.1:"_s +
                                            QString::number(h->apUdp->localPort()) + u", dropped"_s)
                return true;
        return false;
    }));
}

// An access point that never pushes (a stale Recent entry): after 30 s on the
// clock the screen says what to do and Retry asks again.
void TstQuibHostModule::waiting_ends_after_30_s_with_retry() {
    QVERIFY(h->spawn_open());
    StatusScreen* screen = h->host->status_screen();
    QList<QByteArray> got;
    QVERIFY(h->wait_datagrams(2, &got));
    QCOMPARE(screen->text(), u"Waiting for a quib from 127.0.0.1"_s);
    h->world.engine().advance(QuibHostModule::WAIT_LIMIT - 1);
    QCOMPARE(screen->text(), u"Waiting for a quib from 127.0.0.1"_s);
    QVERIFY(!screen->retry_shown());
    h->world.engine().advance(2);
    QCOMPARE(screen->text(), u"No quib arrived from 127.0.0.1 in 30 s. Is quib-serve (the access "
                             "point) running? Tap Retry to ask again."_s);
    QVERIFY(screen->retry_shown());
    QVERIFY(h->texts(u"notice"_s).contains(u"No quib arrived from 127.0.0.1 in 30 s"_s));
    // Retry sends the service request again and waits anew.
    got.clear();
    screen->retry_button()->click();
    QVERIFY(h->wait_datagrams(2, &got));
    QCOMPARE(got.size(), 2);
    QVERIFY(got[0].startsWith("#service_request "));
    QCOMPARE(screen->text(), u"Waiting for a quib from 127.0.0.1"_s);
    QVERIFY(!screen->retry_shown());
    QVERIFY(!h->host->wait_timer()->is_stopped());
}

void TstQuibHostModule::a_download_ends_the_wait() {
    QVERIFY(h->spawn_open());
    StatusScreen* screen = h->host->status_screen();
    h->host->update_quib_download_progress(0.4);
    h->world.engine().advance(2 * QuibHostModule::WAIT_LIMIT);
    QCOMPARE(screen->text(), u"Downloading\u2026 40 %"_s);
    QVERIFY(!screen->retry_shown());
    QVERIFY(h->host->wait_timer()->is_stopped());
}

void TstQuibHostModule::no_free_port_keeps_interface_closed_data() {
    QTest::addColumn<int>("failing_kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("tcp") << int(tuvi::Tuvi::PORT_TYPE_TCP)
                         << u"connect_to_interface(): No free TCP port"_s;
    QTest::newRow("udp") << int(tuvi::Tuvi::PORT_TYPE_UDP)
                         << u"connect_to_interface(): No free UDP port"_s;
}

void TstQuibHostModule::no_free_port_keeps_interface_closed() {
    QFETCH(int, failing_kind);
    QFETCH(QString, error);
    QVERIFY(h->spawn());
    h->host->set_listen([&](const std::function<int(int)>& try_listen, int kind) {
        return kind == failing_kind ? -2 : h->world.core()->listen(try_listen, kind);
    });
    h->host->connect_to_interface(u"127.0.0.1"_s, h->apUdp->localPort());
    QVERIFY(h->texts(u"error"_s).contains(error));
    QCOMPARE(h->host->net_interface_state(), QuibHostModule::NET_INTERFACE_STATE_CLOSED);
    h->run(4);
    QVERIFY(h->datagrams().isEmpty());
    QVERIFY(!h->host->findChild<QTcpServer*>());
    // The screen says what failed and what to do; Retry opens once a port is free.
    const QString kind = failing_kind == tuvi::Tuvi::PORT_TYPE_TCP ? u"TCP"_s : u"UDP"_s;
    QCOMPARE(h->host->status_screen()->text(),
             u"Could not open the network interface: no free "_s + kind +
                 u" port. Close other quib hosts, then tap Retry."_s);
    QVERIFY(h->host->status_screen()->retry_shown());
    h->host->set_listen([&](const std::function<int(int)>& try_listen, int kind) {
        return h->world.core()->listen(try_listen, kind);
    });
    h->host->status_screen()->retry_button()->click();
    QCOMPARE(h->host->net_interface_state(), QuibHostModule::NET_INTERFACE_STATE_OPENING);
    QCOMPARE(h->host->status_screen()->text(), u"Waiting for a quib from 127.0.0.1"_s);
    QVERIFY(!h->host->status_screen()->retry_shown());
}

void TstQuibHostModule::reopening_closes_old_streams() {
    QVERIFY(h->spawn_open());
    QTcpSocket* s = h->accepted_stream();
    QVERIFY(s);
    QCOMPARE(h->host->net_interface_state(), QuibHostModule::NET_INTERFACE_STATE_OPEN);
    const int old_tcp = h->host->tcp_port();
    h->host->connect_to_interface(u"127.0.0.1"_s, h->apUdp->localPort());
    QCOMPARE(h->host->net_interface_state(), QuibHostModule::NET_INTERFACE_STATE_OPENING);
    QVERIFY(h->host->tcp_port() != old_tcp);
    QVERIFY(h->run_until([&] { return s->state() == QAbstractSocket::UnconnectedState; }));
    // The old connection, its peer gone, is removed.
    QVERIFY(h->run_until([&] { return h->host->get_connections().isEmpty(); }));
}

void TstQuibHostModule::only_the_access_point_may_connect() {
    QVERIFY(h->spawn_open());
    QTcpSocket* stranger = h->connect_stream(QHostAddress(u"127.0.0.2"_s));
    QVERIFY(h->run_until([&] { return stranger->state() == QAbstractSocket::UnconnectedState; }));
    QVERIFY(h->host->get_connections().isEmpty());
    QCOMPARE(h->host->net_interface_state(), QuibHostModule::NET_INTERFACE_STATE_OPENING);
    QTcpSocket* ap = h->accepted_stream();
    QVERIFY(ap);
    Connection* c = h->host->get_connections().value(0);
    QCOMPARE(c->get_remote_address(), u"127.0.0.1"_s);
    QCOMPARE(c->get_remote_port(), int(ap->localPort()));
    QCOMPARE(c->objectName(), u"tcp!127.0.0.1!"_s + QString::number(ap->localPort()));
    QCOMPARE(c->parent(), h->host->connections_node());
    const QString from = u"127.0.0.1:"_s + QString::number(ap->localPort());
    QVERIFY(h->texts(u"notice"_s).contains(u"New tcp connection from "_s + from));
    QVERIFY(h->texts(u"notice"_s).contains(u"Accepted TCP connection from\n\t"_s + from));
    QCOMPARE(h->host->net_interface_state(), QuibHostModule::NET_INTERFACE_STATE_OPEN);
}

void TstQuibHostModule::at_most_sixteen_connections() {
    QVERIFY(h->spawn_open());
    for (int i = 0; i < QuibHostModule::MAX_CONNECTIONS; ++i)
        QVERIFY(h->accepted_stream());
    QTcpSocket* extra = h->connect_stream();
    QVERIFY(h->run_until([&] { return extra->state() == QAbstractSocket::UnconnectedState; }));
    QCOMPARE(h->host->get_connections().size(), QuibHostModule::MAX_CONNECTIONS);
    QCOMPARE(h->host->status_screen()->connection_count(), QuibHostModule::MAX_CONNECTIONS);
}

void TstQuibHostModule::connection_marks() {
    QVERIFY(h->spawn_open());
    const Emblem* emblem = h->host->status_screen()->emblem();
    QVERIFY(h->accepted_stream());
    QVERIFY(h->accepted_stream());
    QList<double> angles = emblem->connection_angles();
    QCOMPARE(angles.size(), 2);
    QCOMPARE(angles[0], 0.0);
    QCOMPARE(angles[1], std::numbers::pi);
    QVERIFY(h->accepted_stream());
    angles = emblem->connection_angles();
    QCOMPARE(angles.size(), 3);
    QCOMPARE(angles[1], 2 * std::numbers::pi / 3);
    QCOMPARE(angles[2], 4 * std::numbers::pi / 3);
    QCOMPARE(platform::find_node(emblem, u"connections"_s)->children().size(), 3);
}

void TstQuibHostModule::gone_peers_removed() {
    QVERIFY(h->spawn_open());
    QTcpSocket* a = h->accepted_stream();
    QVERIFY(h->accepted_stream());
    // Lines sent just before closing are still handled.
    a->write("/set_var last words\n");
    a->flush();
    a->disconnectFromHost();
    QVERIFY(h->run_until([&] { return h->host->get_connections().size() == 1; }));
    QCOMPARE(h->host->get_variable(u"LAST"_s), u"words"_s);
    QCOMPARE(h->host->status_screen()->connection_count(), 1);

    // A peer that closes in the middle of a line goes too; the unended line is
    // not a command.
    QTcpSocket* b = h->accepted_stream();
    QVERIFY(b);
    b->write("/set_var done yes\n/set_var half");
    b->flush();
    b->disconnectFromHost();
    QVERIFY(h->run_until([&] { return h->host->get_connections().size() == 1; }));
    QCOMPARE(h->host->get_variable(u"DONE"_s), u"yes"_s);
    QCOMPARE(h->host->get_variable(u"HALF"_s), QString());
}

void TstQuibHostModule::zolm_lines_reach_the_host() {
    QVERIFY(h->spawn_open());
    QTcpSocket* s = h->accepted_stream();
    QVERIFY(s);
    s->write("/set_var mode 'full screen'\n/log_notice  hello   world\n/bogus\n");
    QVERIFY(h->run_until([&] {
        return h->texts(u"error"_s).contains(u"COMMAND_FAILED, /bogus, unknown command: bogus"_s);
    }));
    QCOMPARE(h->host->get_variable(u"MODE"_s), u"full screen"_s);
    QVERIFY(h->texts(u"notice"_s).contains(u"hello   world"_s));
    Connection* c = h->host->get_connections().value(0);
    QCOMPARE(c->core().last_command_error(), u"unknown command: bogus"_s);
    // The connection is the source of its entries.
    bool from_connection = false;
    for (const auto& e : h->world.log())
        if (e.content.toString() == u"hello   world")
            from_connection = e.source == c;
    QVERIFY(from_connection);
}

void TstQuibHostModule::flooding_peer_held_back() {
    QVERIFY(h->spawn_open());
    QTcpSocket* s = h->accepted_stream();
    QVERIFY(s);
    Connection* c = h->host->get_connections().value(0);
    // 4 MiB of short lines: ten are handled per poll, the rest waits in the kernel.
    const QByteArray line = "/set_var n 1\n";
    s->write(line.repeated(4 * 1024 * 1024 / int(line.size())));
    QVERIFY(
        h->run_until([&] { return c->core().received_pending() > Connection::MAX_PENDING / 2; }));
    h->run(5);
    QVERIFY(c->core().received_pending() <= Connection::MAX_PENDING);
    QVERIFY(c->stream()->bytesAvailable() > 0 || s->bytesToWrite() > 0);
    QCOMPARE(h->host->get_variable(u"N"_s), u"1"_s);
}

void TstQuibHostModule::send_forms_data() {
    QTest::addColumn<int>("connections");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("result");
    QTest::newRow("$0 without connection") << 0 << u"$0"_s << u"$0: connection not found"_s;
    QTest::newRow("$1 with one") << 1 << u"$1"_s << u"$1: connection not found"_s;
    QTest::newRow("$0 with one") << 1 << u"$0"_s << QString();
    QTest::newRow("tcp unknown") << 0 << u"tcp!10.0.0.2!555"_s
                                 << u"connection tcp!10.0.0.2!555 not found"_s;
    QTest::newRow("two parts") << 0 << u"tcp!x"_s << u"tcp!x: invalid address"_s;
    QTest::newRow("four parts") << 0 << u"udp!a!b!c"_s << u"udp!a!b!c: invalid address"_s;
    QTest::newRow("protocol") << 0 << u"ftp!h!1"_s << u"ftp: invalid protocol"_s;
    QTest::newRow("udp $0 without connection") << 0 << u"udp!$0!900"_s << u"$0: host not found"_s;
    QTest::newRow("udp bad host") << 0 << u"udp!no.such.host!900"_s
                                  << u"no.such.host: host not found"_s;
    QTest::newRow("udp bad port") << 0 << u"udp!127.0.0.1!x"_s
                                  << u"udp!127.0.0.1!x: invalid port"_s;
}

void TstQuibHostModule::send_forms() {
    QFETCH(int, connections);
    QFETCH(QString, address);
    QFETCH(QString, result);
    QVERIFY(h->spawn_open());
    for (int i = 0; i < connections; ++i)
        QVERIFY(h->accepted_stream());
    QCOMPARE(h->host->send("data", address), result);
    QCOMPARE(h->host->api()->send(u"data"_s, address), result);
}

void TstQuibHostModule::send_reaches_the_peer() {
    QVERIFY(h->spawn_open());
    QTcpSocket* a = h->accepted_stream();
    QTcpSocket* b = h->accepted_stream();
    QVERIFY(a && b);
    const QString b_address = u"tcp!127.0.0.1!"_s + QString::number(b->localPort());
    QCOMPARE(h->host->send("to a\n", u"$0"_s), QString());
    QCOMPARE(h->host->api()->send(u"to b\n"_s, b_address), QString());
    QByteArray got_a, got_b;
    QVERIFY(h->run_until([&] {
        got_a += a->readAll();
        got_b += b->readAll();
        return got_a.size() >= 5 && got_b.size() >= 5;
    }));
    QCOMPARE(got_a, "to a\n"_ba);
    QCOMPARE(got_b, "to b\n"_ba);
}

// A quib sends to its access point and the hosts of the device's networks
// (here only loopback's 127/8), never to broadcast, multicast or outside
// addresses: those are refused before anything is sent.
void TstQuibHostModule::udp_targets_of_a_quib_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("problem"); // "" when it is sent
    QTest::newRow("the access point") << u"127.0.0.1"_s << QString();
    QTest::newRow("a host of the loopback network") << u"127.0.0.2"_s << QString();
    QTest::newRow("the network's broadcast") << u"127.255.255.255"_s << u"broadcast address"_s;
    QTest::newRow("limited broadcast") << u"255.255.255.255"_s << u"broadcast address"_s;
    QTest::newRow("multicast") << u"224.0.0.1"_s << u"multicast address"_s;
    QTest::newRow("IPv6 multicast") << u"ff02::1"_s << u"multicast address"_s;
    QTest::newRow("outside (documentation range)")
        << u"192.0.2.1"_s << u"not a host of the device's networks"_s;
    QTest::newRow("outside, IPv4-mapped")
        << u"::ffff:192.0.2.1"_s << u"not a host of the device's networks"_s;
}

void TstQuibHostModule::udp_targets_of_a_quib() {
    QFETCH(QString, host);
    QFETCH(QString, problem);
    QVERIFY(h->spawn_open());
    h->datagrams();
    const QString address = u"udp!"_s + host + u'!' + QString::number(h->apUdp->localPort());
    const QString result = h->host->api()->send(u"ping"_s, address);
    if (problem.isEmpty()) {
        QCOMPARE(result, QString());
        if (host == u"127.0.0.1") {
            QList<QByteArray> got;
            QVERIFY(h->wait_datagrams(1, &got));
            QCOMPARE(got.value(0), "ping"_ba);
        }
        return;
    }
    QCOMPARE(result, address + u": "_s + problem);
    QCOMPARE(h->texts(u"error"_s).count(u"send() refused: "_s + result), 1);
}

void TstQuibHostModule::datagrams_per_second_bounded() {
    QVERIFY(h->spawn_open());
    h->datagrams();
    const QString address = u"udp!127.0.0.1!"_s + QString::number(h->apUdp->localPort());
    int sent = 0;
    QStringList refused;
    for (int i = 0; i < 150; ++i) {
        const QString r = h->host->send("x", address);
        if (r.isEmpty())
            ++sent;
        else
            refused << r;
    }
    QCOMPARE(sent, 100);
    QCOMPARE(refused.size(), 50);
    QCOMPARE(refused.first(), address + u": more than 100 datagrams per second"_s);
    // One log line for the lot.
    QCOMPARE(h->texts(u"error"_s).filter(u"100 datagrams per second"_s).size(), 1);
}

void TstQuibHostModule::quib_opens_interfaces_on_its_networks_only() {
    QVERIFY(h->spawn_open());
    QCOMPARE(h->host->api()->call(u"connect_to_interface"_s, u"192.0.2.1"_s, 44000).toString(),
             u"connect_to_interface(): 192.0.2.1: not a host of the device's networks"_s);
    QVERIFY(
        h->texts(u"error"_s)
            .contains(u"connect_to_interface(): 192.0.2.1: not a host of the device's networks"_s));
    QCOMPARE(h->host->api()->call(u"connect_to_interface"_s, u"224.0.0.1"_s, 44000).toString(),
             u"connect_to_interface(): 224.0.0.1: multicast address"_s);
    QCOMPARE(h->host->access_point_address(), u"127.0.0.1"_s); // the interface was not reopened
    // Its own access point (and the device's networks) it may reopen.
    QVERIFY(h->host->api()
                ->call(u"connect_to_interface"_s, u"127.0.0.1"_s, int(h->apUdp->localPort()))
                .isNull());
}

void TstQuibHostModule::udp_send_to_a_connection_address() {
    QVERIFY(h->spawn_open());
    QVERIFY(h->accepted_stream());
    h->datagrams();
    const QString address = u"udp!$0!"_s + QString::number(h->apUdp->localPort());
    QCOMPARE(h->host->send("ping", address), QString());
    QList<QByteArray> got;
    QVERIFY(h->wait_datagrams(1, &got));
    QCOMPARE(got.value(0), "ping"_ba);
    // A closed interface sends nothing.
    QVERIFY(h->spawn());
    QCOMPARE(h->host->send("ping", u"udp!127.0.0.1!9"_s),
             u"udp!127.0.0.1!9: network interface closed"_s);
}

void TstQuibHostModule::package_unpacked_at_fixed_step_then_confirmed() {
    QVERIFY(h->spawn_open());
    h->host->set_access_point_name(u"media-box"_s);
    QTcpSocket* s = h->accepted_stream();
    QVERIFY(s);
    const QByteArray pkg = quib_test::small_package(); // 6 blocks: two entries, two zero blocks
    StatusScreen* screen = h->host->status_screen();
    // One entry per fixed step: the ring's values and the step each came at.
    int steps = 0;
    connect(&h->world.engine(), &platform::Engine::fixed_step, this, [&] { ++steps; });
    QList<double> progress;
    QList<int> at_step;
    connect(screen->emblem()->unpacking_ring(), &LoadingRing::changed, this, [&] {
        progress << screen->emblem()->unpacking_ring()->get_progress();
        at_step << steps;
    });
    s->write("/load_quib " + QByteArray::number(pkg.size()) + "\n" + pkg);
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    QCOMPARE(screen->emblem()->download_ring()->get_progress(), 1.0);
    QCOMPARE(progress, (QList<double>{0.0, 2.0 / 6, 4.0 / 6, 5.0 / 6, 1.0}));
    for (int i = 2; i < at_step.size(); ++i)
        QCOMPARE(at_step[i], at_step[i - 1] + 1);
    QVERIFY(h->host->awaiting_confirmation());
    QVERIFY(screen->confirmation_shown());
    QCOMPARE(screen->confirmation_text(), u"Run the quib from media-box (127.0.0.1)?\n"_s +
                                              QString::number(pkg.size() / 1024.0, 'f', 1) +
                                              u" KiB, 2 files"_s);
    QCOMPARE(screen->text(), u"A quib has arrived from 127.0.0.1"_s);
    QVERIFY(h->host->quib() == nullptr);
    // The files are there, the references rewritten.
    QFile js(h->host->unpack_dir() + u"/quib.js"_s);
    QVERIFY(js.open(QIODevice::ReadOnly));
    QCOMPARE(js.readAll(), "var x = '" + h->host->unpack_dir().toUtf8() + "/images/a.png';");

    // Run, through the button as the user presses it.
    screen->run_button()->click();
    QVERIFY(h->host->quib());
    QCOMPARE(h->instanced_dirs, QStringList{h->host->unpack_dir()});
    QWidget* root = h->host->quib_root();
    QCOMPARE(h->host->quib_canvas()->content(), root);
    QCOMPARE(h->host->quib_canvas()->size(), QSize(300, 200));
    QCOMPARE(tuvi::meta_object(root->findChild<QPushButton*>(u"button"_s), u"quib_host_api"_s),
             h->host->api());
    QCOMPARE(tuvi::meta_object(root, u"quib_root_node"_s), root);
    QVERIFY(!h->host->status_screen_shown());
    QVERIFY(!screen->confirmation_shown());
    // The task still shows the status canvas until the quib asks for a region.
    QCOMPARE(h->world.core()->get_task(h->host->task_id())->canvas(), h->host->status_canvas());
}

void TstQuibHostModule::declining_keeps_status_screen() {
    QVERIFY(h->spawn_open());
    QTcpSocket* s = h->accepted_stream();
    QVERIFY(s && push_package(s, quib_test::small_package()));
    h->host->status_screen()->dont_run_button()->click();
    QVERIFY(!h->host->quib());
    QVERIFY(h->instanced_dirs.isEmpty());
    QVERIFY(h->host->status_screen_shown());
    QVERIFY(!h->host->status_screen()->confirmation_shown());
    QVERIFY(h->host->status_screen()->text().contains(u"Waiting for a quib from 127.0.0.1"_s));
    // A later package is taken.
    QVERIFY(push_package(s, quib_test::small_package()));
    h->host->confirm_run();
    QVERIFY(h->host->quib());
}

void TstQuibHostModule::second_package_refused() {
    QVERIFY(h->spawn());
    QCOMPARE(h->host->load_quib(quib_test::small_package()), QString());
    QCOMPARE(h->host->load_quib(quib_test::small_package()), u"QUIB loading already in progress"_s);
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    QCOMPARE(h->host->load_quib(quib_test::small_package()), u"QUIB loading already in progress"_s);
    h->host->confirm_run();
    QVERIFY(h->host->quib());
    QCOMPARE(h->host->load_quib(quib_test::small_package()), u"QUIB already loaded"_s);
    QCOMPARE(h->host->api()->load_quib(QVariant(quib_test::small_package())),
             QVariant(u"QUIB already loaded"_s));
}

void TstQuibHostModule::refusals_reach_the_log() {
    QVERIFY(h->spawn_open());
    QVERIFY(run_quib());
    QTcpSocket* s = h->streams.back().get();
    const QByteArray pkg = quib_test::small_package();
    s->write("/load_quib " + QByteArray::number(pkg.size()) + "\n" + pkg + "/load_quib -1\n");
    QVERIFY(h->run_until([&] {
        return h->texts(u"error"_s)
            .contains(u"COMMAND_FAILED, /load_quib -1, invalid QUIB_DATA_SIZE"_s);
    }));
    const QStringList errors = h->texts(u"error"_s);
    QVERIFY(errors.contains(u"load_quib(): QUIB already loaded"_s));
    QVERIFY(errors.contains(u"COMMAND_FAILED, /load_quib -1, invalid QUIB_DATA_SIZE"_s));
}

void TstQuibHostModule::truncated_package_not_instanced() {
    QVERIFY(h->spawn());
    const QByteArray pkg = quib_test::small_package();
    // Ends inside the second header.
    QCOMPARE(h->host->load_quib(pkg.left(1024 + 100)), QString());
    QVERIFY(h->run_until([&] { return !h->host->unpacking(); }));
    QVERIFY(h->texts(u"error"_s).contains(u"QUIB package truncated"_s));
    QVERIFY(!h->host->awaiting_confirmation());
    QVERIFY(!h->host->quib());
    QCOMPARE(h->host->status_screen()->text(), u"QUIB package truncated"_s);
    // The error marked the rings.
    QCOMPARE(h->host->status_screen()->emblem()->unpacking_ring()->errors().size(), 1);
}

void TstQuibHostModule::failed_instancing_logged() {
    QVERIFY(h->spawn());
    h->fail_instancing = true;
    h->host->load_quib(quib_test::small_package());
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    h->host->confirm_run();
    QVERIFY(!h->host->quib());
    QVERIFY(h->texts(u"error"_s).contains(u"Failed to instance QUIB"_s));
    QVERIFY(h->host->status_screen_shown());
    QCOMPARE(h->host->status_screen()->emblem()->download_ring()->errors().size(), 1);
}

void TstQuibHostModule::error_rings_only_while_status_shown() {
    QVERIFY(h->spawn());
    StatusScreen* screen = h->host->status_screen();
    screen->set_quib_download_progress(0.5);
    screen->set_quib_unpacking_progress(0.25);
    h->host->api()->log_error(h->host, u"bad"_s);
    QCOMPARE(screen->emblem()->download_ring()->errors(), QList<double>{0.5});
    QCOMPARE(screen->emblem()->unpacking_ring()->errors(), QList<double>{0.25});
    h->host->api()->log_notice(h->host, u"fine"_s);
    QCOMPARE(screen->emblem()->download_ring()->errors().size(), 1);

    h->host->load_quib(quib_test::small_package());
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    h->host->confirm_run();
    QVERIFY(h->host->quib());
    const int before = int(screen->emblem()->download_ring()->errors().size());
    h->host->api()->log_error(h->host, u"bad again"_s);
    QCOMPARE(screen->emblem()->download_ring()->errors().size(), before);
    QVERIFY(h->texts(u"error"_s).contains(u"bad again"_s));
}

void TstQuibHostModule::remove_quib_shows_status_again() {
    QVERIFY(h->spawn_open());
    QCOMPARE(h->host->remove_quib(), u"no QUIB loaded"_s);
    QVERIFY(run_quib());
    h->host->api()->add_widget_factory(u"q.w"_s, u"W"_s, h->quib_made->engine().newObject(),
                                       u"make"_s);
    h->host->api()->add_zolm_extension(u"ext"_s, h->quib_made->engine().newObject(), u"run"_s);
    h->host->show_region(QRectF(0, 0, 300, 200), true);
    QTcpSocket* s = h->streams.back().get();
    s->write("/remove_quib\n");
    QVERIFY(h->run_until([&] { return !h->host->quib(); }));
    QVERIFY(h->host->status_screen_shown());
    QVERIFY(h->texts(u"notice"_s).contains(u"remove_quib(): QUIB removed"_s));
    tuvi::Task* task = h->world.core()->get_task(h->host->task_id());
    QCOMPARE(task->canvas(), h->host->status_canvas());
    QVERIFY(!task->properties.value(u"fullscreen"_s).toBool());
    QCOMPARE(h->host->widget_factory_task_id(u"q.w"_s), -1);
    QVERIFY(!h->host->api()->has_zolm_extension(u"ext"_s));
    QCOMPARE(h->host->status_screen()->text(), u"Waiting for a quib from 127.0.0.1"_s);
    h->run(2);
    QVERIFY(!h->host->quib_canvas()->content());
    // A new package runs.
    QVERIFY(push_package(s, quib_test::small_package()));
    h->host->confirm_run();
    QVERIFY(h->host->quib());
    // A second removal through the line with no quib fails.
    QCOMPARE(h->host->remove_quib(), QString());
    QCOMPARE(h->host->api()->call(u"remove_quib"_s), QVariant(u"no QUIB loaded"_s));
}

// The runtime of a removed quib goes at the end of the frame, not inside the
// call (which may come from its own script).
void TstQuibHostModule::lost_peer_shown_over_the_quib() {
    QVERIFY(h->spawn_open());
    h->host->set_access_point_name(u"media-box"_s);
    QVERIFY(run_quib());
    QVERIFY(!h->host->disconnected_label() || h->host->disconnected_label()->isHidden());
    h->host->show_region(QRectF(20, 10, 300, 200), false);
    h->streams.back()->disconnectFromHost();
    QVERIFY(h->run_until([&] { return h->host->get_connections().isEmpty(); }));
    QLabel* label = h->host->disconnected_label();
    QVERIFY(label && !label->isHidden());
    QCOMPARE(label->text(), u"Disconnected from media-box"_s);
    // Over the shown part of the canvas, in front of the quib's form.
    QCOMPARE(label->geometry().topLeft(), QPoint(20, 10));
    QCOMPARE(label->width(), 300);
    QVERIFY(label->graphicsProxyWidget()->scene() == h->host->quib_canvas());
    // The peer back: the label goes.
    QTcpSocket* again = h->accepted_stream();
    QVERIFY(again);
    QVERIFY(label->isHidden());
}

void TstQuibHostModule::removed_runtime_freed_at_end_of_frame() {
    QVERIFY(h->spawn_open());
    QVERIFY(run_quib());
    QPointer<QJSEngine> script_engine(&h->quib_made->engine());
    QCOMPARE(h->host->remove_quib(), QString());
    QVERIFY(script_engine);
    h->world.engine().flush_end_of_frame();
    QVERIFY(!script_engine);
}

void TstQuibHostModule::paths_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QVariant>("path");
    QTest::newRow("host") << u"host"_s << QVariant(u"quibhost"_s);
    QTest::newRow("root GUI") << u"root"_s << QVariant(u"quibhost/main"_s);
    QTest::newRow("quib button") << u"button"_s << QVariant(u"quibhost/main/button"_s);
    QTest::newRow("host child") << u"connections"_s << QVariant(u"quibhost/connections"_s);
    QTest::newRow("outside the host") << u"core"_s << QVariant();
    QTest::newRow("outside the tree") << u"loose"_s << QVariant();
}

void TstQuibHostModule::paths() {
    QFETCH(QString, object);
    QFETCH(QVariant, path);
    QVERIFY(h->spawn());
    h->host->load_quib(quib_test::small_package());
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    h->host->confirm_run();
    QObject loose;
    loose.setObjectName(u"main"_s);
    QWidget* root = h->host->quib_root();
    const QMap<QString, QObject*> objects{{u"host"_s, h->host},
                                          {u"root"_s, root},
                                          {u"button"_s, root->findChild<QPushButton*>(u"button"_s)},
                                          {u"connections"_s, h->host->connections_node()},
                                          {u"core"_s, h->world.core()},
                                          {u"loose"_s, &loose}};
    QObject* obj = objects.value(object);
    QCOMPARE(h->host->get_path_from_node(obj), path);
    QCOMPARE(h->host->api()->get_path_from_node(obj), path);
    if (path.isNull())
        return;
    // Back from the path given, and from the full path of the tree.
    QCOMPARE(h->host->get_node_from_path(path.toString()), obj);
    QString full = platform::absolute_path(h->host);
    if (obj != h->host)
        full += u'/' + (obj == h->host->connections_node()
                            ? u"connections"_s
                            : u"quib_canvas/"_s + path.toString().mid(9));
    QCOMPARE(h->host->get_node_from_path(full), obj);
    // The script reaches the quib's own objects only.
    const bool quib_object = object == u"root" || object == u"button";
    QCOMPARE(h->host->api()->get_node_from_path(full), quib_object ? obj : nullptr);
    QCOMPARE(h->host->api()->get_node_from_path(path.toString()), quib_object ? obj : nullptr);
}

void TstQuibHostModule::tmp_dir() {
    QVERIFY(h->spawn());
    QCOMPARE(h->host->get_tmp_dir(), h->world.core()->get_tmp_dir() + u"quibhost"_s +
                                         QString::number(h->host->task_id()) + u'/');
    QCOMPARE(h->host->api()->call(u"get_tmp_dir"_s).toString(), h->host->get_tmp_dir());
    QCOMPARE(h->host->get_node_from_path(u"/elsewhere/main"_s), nullptr);
    QCOMPARE(h->host->get_node_from_path(u"quibhost/nothing"_s), nullptr);
}

void TstQuibHostModule::show_region_and_icon() {
    QVERIFY(h->spawn());
    QCOMPARE(h->host->api()->show_region(
                 QVariantMap{{u"x"_s, 10}, {u"y"_s, 20}, {u"width"_s, 100}, {u"height"_s, 50}}),
             QString());
    tuvi::Task* task = h->world.core()->get_task(h->host->task_id());
    QCOMPARE(task->canvas(), h->host->quib_canvas());
    QCOMPARE(task->properties.value(u"canvas_region"_s).toRectF(), QRectF(10, 20, 100, 50));
    QVERIFY(!task->properties.value(u"fullscreen"_s).toBool());
    QCOMPARE(h->host->api()->show_region(QVariantList{0, 0, 5, 5}, true), QString());
    QVERIFY(task->properties.value(u"fullscreen"_s).toBool());
    QCOMPARE(h->host->api()->show_region(u"nonsense"_s), u"show_region(): invalid rectangle"_s);

    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QCOMPARE(h->host->api()->set_icon(red), QString());
    QCOMPARE(task->icon().pixel(2, 2), qRgb(255, 0, 0));
    QCOMPARE(h->host->set_icon(QImage()), u"set_icon(): invalid image"_s);
    // A file of the package only.
    QCOMPARE(h->host->api()->set_icon(u"../../etc/passwd"_s),
             u"set_icon(): no such image: ../../etc/passwd"_s);
}

void TstQuibHostModule::go_back_asks_the_quib() {
    QVERIFY(h->spawn());
    const auto ops = h->task().value(u"ops"_s).toMap();
    const auto back = platform::FuncRef::from(ops.value(u"go_back"_s));
    QCOMPARE(back.call().toBool(), false);
    h->host->load_quib(quib_test::small_package());
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    h->host->confirm_run();
    h->quib_made->go_back_answer = true;
    QCOMPARE(back.call().toBool(), true);
    h->quib_made->go_back_answer = false;
    QCOMPARE(h->host->go_back(), false);
}

void TstQuibHostModule::widget_factory_added_twice() {
    QVERIFY(h->spawn());
    h->host->load_quib(quib_test::small_package());
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    h->host->confirm_run();
    QVERIFY(h->host->quib());
    QJSEngine& js = h->quib_made->engine();
    const QJSValue obj = js.evaluate(
        u"({ first: function() { return quib_host_api.add_quib('a.ui', 'knob'); },"
        "   second: function() { return quib_host_api.add_quib('b.ui', 'dial'); } })"_s);
    QSignalSpy added(h->world.core(), &tuvi::Tuvi::task_added);
    QVERIFY(h->host->api()->add_widget_factory(u"quib.knob"_s, u"Knob"_s, obj, u"first"_s));
    QVERIFY(h->host->api()->add_widget_factory(u"quib.knob"_s, u"Dial"_s, obj, u"second"_s));
    QCOMPARE(added.size(), 1);
    int factories = 0;
    for (tuvi::Task* t : h->world.core()->get_task_list())
        if (t->properties.value(u"product_id"_s).toString() == u"quib.knob")
            ++factories;
    QCOMPARE(factories, 1);
    const int id = h->host->widget_factory_task_id(u"quib.knob"_s);
    const QVariantMap props = h->world.core()->get_task_properties(id).toMap();
    QCOMPARE(props.value(u"type"_s).toString(), u"widget_factory"_s);
    QCOMPARE(props.value(u"product_name"_s).toString(), u"Dial"_s);
    // The changed function is the one used.
    std::unique_ptr<QObject> widget(
        platform::FuncRef::from(props.value(u"create_widget_func"_s)).call().value<QObject*>());
    QVERIFY(widget);
    QCOMPARE(widget->objectName(), u"dial"_s);
    QVERIFY(h->host->api()->remove_widget_factory(u"quib.knob"_s));
    QVERIFY(h->world.core()->get_task_properties(id).isNull());
    QVERIFY(h->host->api()->remove_widget_factory(u"never.added"_s));
}

void TstQuibHostModule::widget_factory_makes_panel_widgets() {
    QVERIFY(h->spawn());
    h->host->load_quib(quib_test::small_package());
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    h->host->confirm_run();
    QJSEngine& js = h->quib_made->engine();
    const QJSValue obj = js.evaluate(
        u"({ make: function() { return quib_host_api.add_quib('k.ui', 'knob'); },"
        "    own: function() { return quib_host_api.get_node_from_path('quibhost/main/button'); },"
        "    none: function() { return 42; } })"_s);
    h->host->api()->add_widget_factory(u"a"_s, u"A"_s, obj, u"make"_s);
    h->host->api()->add_widget_factory(u"b"_s, u"B"_s, obj, u"own"_s);
    h->host->api()->add_widget_factory(u"c"_s, u"C"_s, obj, u"none"_s);
    h->host->api()->add_widget_factory(u"d"_s, u"D"_s, obj, u"missing"_s);
    auto make = [&](const QString& product) {
        const QVariantMap props =
            h->world.core()->get_task_properties(h->host->widget_factory_task_id(product)).toMap();
        return platform::FuncRef::from(props.value(u"create_widget_func"_s))
            .call()
            .value<QObject*>();
    };
    std::unique_ptr<QObject> widget(make(u"a"_s));
    auto* qw = qobject_cast<QuibWidget*>(widget.get());
    QVERIFY(qw);
    QCOMPARE(qw->objectName(), u"knob"_s);
    QVERIFY(!qw->parent());
    QWidget* main = qw->findChild<QWidget*>(u"main_canvas"_s, Qt::FindDirectChildrenOnly);
    QVERIFY(main);
    QCOMPARE(qw->content()->parentWidget(), main);
    QCOMPARE(static_cast<tuvi::WidgetGuis*>(qw)->get_main_gui(), qw->content());
    QCOMPARE(tuvi::meta_object(qw->content(), u"quib_host_api"_s), h->host->api());
    // Widgets of the quib's own GUI, values that are no widget and missing methods give none.
    QCOMPARE(make(u"b"_s), nullptr);
    QCOMPARE(make(u"c"_s), nullptr);
    QCOMPARE(make(u"d"_s), nullptr);
    QVERIFY(h->host->quib_root()->findChild<QPushButton*>(u"button"_s));
    const QStringList errors = h->texts(u"error"_s);
    QVERIFY(errors.contains(u"create_widget(): own() gave a widget that is in use"_s));
    QVERIFY(errors.contains(u"create_widget(): none() gave no widget"_s));
    QVERIFY(errors.contains(u"create_widget(): missing() gave no widget"_s));
}

void TstQuibHostModule::zolm_extensions() {
    QVERIFY(h->spawn());
    h->host->load_quib(quib_test::small_package());
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    h->host->confirm_run();
    QuibHostApi* api = h->host->api();
    QJSEngine& js = h->quib_made->engine();
    const QJSValue obj = js.evaluate(
        u"({ seen: null, run: function(cmd, src) { this.seen = cmd; return cmd.arguments.length > 1 ? 'too many' : ''; } })"_s);
    QCOMPARE(api->add_zolm_extension(u"ext"_s, obj, u"run"_s), QString());
    QCOMPARE(api->add_zolm_extension(u"ext"_s, obj, u"run"_s),
             u"ZOLM extension ext already exists"_s);
    QVERIFY(api->has_zolm_extension(u"ext"_s));
    QCOMPARE(api->get_zolm_extensions(), QStringList{u"ext"_s});
    const QVariantMap cmd = parse_cmdline(u"ext a b"_s)->to_variant();
    QCOMPARE(api->call_zolm_extension(u"ext"_s, cmd, h->host), u"too many"_s);
    QCOMPARE(obj.property(u"seen"_s).property(u"command"_s).toString(), u"ext"_s);
    QCOMPARE(api->call_zolm_extension(u"ext"_s, parse_cmdline(u"ext a"_s)->to_variant(), h->host),
             QString());
    QCOMPARE(api->remove_zolm_extension(u"ext"_s), QString());
    QCOMPARE(api->remove_zolm_extension(u"ext"_s), u"ZOLM extension ext does not exist"_s);
    QCOMPARE(api->call_zolm_extension(u"ext"_s, cmd, h->host),
             u"ZOLM extension ext does not exist"_s);
    QVERIFY(api->get_zolm_extensions().isEmpty());
}

void TstQuibHostModule::zolm_extension_through_a_line() {
    QVERIFY(h->spawn_open());
    QVERIFY(run_quib());
    QJSEngine& js = h->quib_made->engine();
    const QJSValue obj =
        js.evaluate(u"({ run: function(cmd, src) { quib_host_api.send('got ' + cmd.attributes.x + "
                    u"' ' + cmd.arguments_raw + '\\n', "
                    "src.objectName); return cmd.arguments[0] === 'bad' ? 'refused' : ''; } })"_s);
    QCOMPARE(h->host->api()->add_zolm_extension(u"say"_s, obj, u"run"_s), QString());
    QTcpSocket* s = h->streams.back().get();
    s->write("/say --x=1 hello there\n/say bad\n");
    QByteArray got;
    QVERIFY(h->run_until([&] {
        got += s->readAll();
        return got.count('\n') >= 2;
    }));
    QCOMPARE(got, "got 1 hello there\ngot undefined bad\n"_ba);
    QVERIFY(h->texts(u"error"_s).contains(u"COMMAND_FAILED, /say bad, refused"_s));
}

void TstQuibHostModule::timer_periods() {
    QVERIFY(h->spawn());
    platform::Timer* timer = h->host->network_input_timer();
    QCOMPARE(timer->objectName(), u"network_input_timer"_s);
    QVERIFY(!timer->is_stopped());
    QCOMPARE(timer->wait_time(), 0.05);
    emit h->host->status_canvas()->conceal();
    QCOMPARE(timer->wait_time(), 0.1);
    emit h->host->status_canvas()->display();
    QCOMPARE(timer->wait_time(), 0.05);
    emit h->host->quib_canvas()->conceal();
    QCOMPARE(timer->wait_time(), 0.1);
}

void TstQuibHostModule::emblem_turns() {
    QVERIFY(h->spawn());
    const Emblem* emblem = h->host->status_screen()->emblem();
    const double before = emblem->angle();
    h->world.engine().advance(1.0);
    QVERIFY(qAbs(emblem->angle() - std::fmod(before - 2.5, 2 * std::numbers::pi)) < 1e-6);
    // The running quib stops it.
    h->host->load_quib(quib_test::small_package());
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    h->host->confirm_run();
    const double stopped = emblem->angle();
    h->world.engine().advance(0.5);
    QCOMPARE(emblem->angle(), stopped);
}

void TstQuibHostModule::displayed_and_concealed_signals() {
    QVERIFY(h->spawn());
    QSignalSpy shown(h->host->api(), &QuibHostApi::quib_displayed);
    QSignalSpy hidden(h->host->api(), &QuibHostApi::quib_concealed);
    // No quib yet: nothing to tell.
    emit h->host->quib_canvas()->display();
    QCOMPARE(shown.size(), 0);
    h->host->load_quib(quib_test::small_package());
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    h->host->confirm_run();
    emit h->host->quib_canvas()->display();
    emit h->host->quib_canvas()->conceal();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).value<QObject*>(), h->host->quib_root());
    QCOMPARE(hidden.size(), 1);
    QCOMPARE(hidden.at(0).at(0).value<QObject*>(), h->host->quib_root());
    // The status canvas says nothing to the quib.
    emit h->host->status_canvas()->display();
    QCOMPARE(shown.size(), 1);
}

void TstQuibHostModule::kill_removes_tasks() {
    QVERIFY(h->spawn_open());
    QVERIFY(run_quib());
    h->host->api()->add_widget_factory(u"q.a"_s, u"A"_s, h->quib_made->engine().newObject(),
                                       u"m"_s);
    const int factory = h->host->widget_factory_task_id(u"q.a"_s);
    const int task = h->host->task_id();
    QPointer<QuibHostModule> host(h->host);
    const auto kill = platform::FuncRef::from(h->task().value(u"ops"_s).toMap().value(u"kill"_s));
    kill.call();
    QVERIFY(h->world.core()->get_task_properties(task).isNull());
    QVERIFY(h->world.core()->get_task_properties(factory).isNull());
    QTcpSocket* s = h->streams.back().get();
    h->run(3);
    QVERIFY(!host);
    QVERIFY(h->run_until([&] { return s->state() == QAbstractSocket::UnconnectedState; }));
}

void TstQuibHostModule::url_parsing_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("ipv4") << u"quib://10.0.0.7:44100"_s << u"10.0.0.7"_s << 44100;
    QTest::newRow("ipv6") << u"quib://[::1]:5"_s << u"::1"_s << 5;
    QTest::newRow("no port") << u"quib://10.0.0.7"_s << QString() << 0;
    QTest::newRow("port zero") << u"quib://10.0.0.7:0"_s << QString() << 0;
    QTest::newRow("port too big") << u"quib://10.0.0.7:70000"_s << QString() << 0;
    QTest::newRow("name") << u"quib://box.local:5"_s << QString() << 0;
    QTest::newRow("scheme") << u"rfb://10.0.0.7:1"_s << QString() << 0;
}

void TstQuibHostModule::url_parsing() {
    QFETCH(QString, url);
    QFETCH(QString, address);
    QFETCH(int, port);
    const auto parsed = parse_quib_url(url);
    QCOMPARE(parsed.has_value(), !address.isEmpty());
    if (parsed) {
        QCOMPARE(parsed->address, address);
        QCOMPARE(parsed->port, port);
    }
}

void TstQuibHostModule::url_opens_a_host() {
    tuvi::Tuvi* core = h->world.core();
    bool registered = false;
    for (const QVariantMap& r : core->get_url_handlers())
        registered |= r.value(u"scheme"_s).toString() == u"quib";
    QVERIFY(registered);
    QVERIFY(core->open(u"quib://127.0.0.1:"_s + QString::number(h->apUdp->localPort())));
    QuibHostModule* host = nullptr;
    for (QObject* m : core->get_modules())
        if (auto* q = qobject_cast<QuibHostModule*>(m))
            host = q;
    QVERIFY(host);
    QCOMPARE(host->net_interface_state(), QuibHostModule::NET_INTERFACE_STATE_OPENING);
    QCOMPARE(host->access_point_address(), u"127.0.0.1"_s);
    // Unnamed by the scan, the task is named by the address.
    QCOMPARE(core->get_task_properties(host->task_id()).toMap().value(u"name"_s).toString(),
             u"Quib: 127.0.0.1"_s);
    QList<QByteArray> got;
    QVERIFY(h->wait_datagrams(2, &got));
    QVERIFY(got[0].startsWith("#service_request "));
    // A URL that names no access point spawns nothing.
    core->open(u"quib://nowhere"_s);
    QVERIFY(h->texts(u"error"_s).contains(u"open(): Invalid quib URL: quib://nowhere"_s));
    int hosts = 0;
    for (QObject* m : core->get_modules())
        hosts += qobject_cast<QuibHostModule*>(m) != nullptr;
    QCOMPARE(hosts, 1);
}

void TstQuibHostModule::access_point_named_from_the_scan() {
    tuvi::Tuvi* core = h->world.core();
    UrlHandler* handler = core->findChild<UrlHandler*>();
    QVERIFY(handler);
    const QString url = u"quib://127.0.0.1:"_s + QString::number(h->apUdp->localPort());
    handler->_on_service_discovered({{u"url"_s, url}, {u"host"_s, u"media-box"_s}});
    handler->_on_service_discovered({{u"url"_s, u"rfb://127.0.0.1:0"_s}, {u"host"_s, u"other"_s}});
    QCOMPARE(handler->known_name(url), u"media-box"_s);
    QVERIFY(core->open(url));
    for (QObject* m : core->get_modules())
        if (auto* q = qobject_cast<QuibHostModule*>(m))
            h->host = q;
    QVERIFY(h->host);
    QCOMPARE(h->task().value(u"name"_s).toString(), u"Quib: media-box"_s);
    h->host->set_instancer({});
    QTcpSocket* s = h->accepted_stream();
    QVERIFY(s && push_package(s, quib_test::small_package()));
    QVERIFY(h->host->status_screen()->confirmation_text().startsWith(
        u"Run the quib from media-box (127.0.0.1)?"_s));
    // Without a name from the scan, the host info service names the address (by itself when
    // unknown).
    h->host->decline_run();
    h->host->set_access_point_name({});
    QVERIFY(push_package(s, quib_test::small_package()));
    QVERIFY(h->host->status_screen()->confirmation_text().startsWith(
        u"Run the quib from 127.0.0.1?"_s));
}

void TstQuibHostModule::api_call_by_name() {
    QVERIFY(h->spawn());
    QuibHostApi* api = h->host->api();
    QCOMPARE(api->call(u"set_variable"_s, u"k"_s, u"v"_s), QVariant(QString()));
    QCOMPARE(api->call(u"get_variable"_s, u"K"_s).toString(), u"v"_s);
    QCOMPARE(api->call(u"send"_s, u"x"_s, u"$0"_s).toString(), u"$0: connection not found"_s);
    QCOMPARE(api->call(u"parse_cmdline"_s, u"cmd --a=1 b"_s)
                 .toMap()
                 .value(u"arguments"_s)
                 .toStringList(),
             QStringList{u"b"_s});
    QVERIFY(api->call(u"parse_cmdline"_s, u"cmd 'open"_s).isNull());
    QCOMPARE(api->call(u"_on_displayed"_s).toString(), u"unknown operation: _on_displayed"_s);
    QVERIFY(api->get_module(u"logger"_s) == nullptr);
    // "exit" ends the host as "kill" does.
    QPointer<QuibHostModule> host(h->host);
    const int task = h->host->task_id();
    api->call(u"exit"_s);
    QVERIFY(h->world.core()->get_task_properties(task).isNull());
    h->run(2);
    QVERIFY(!host);
}

QTEST_MAIN(TstQuibHostModule)
#include "tst_quib_host_module.moc"
