#include "platform/meta.h"
#include "support/core_fixture.h"
#include "vjoyctrl/vjoy_controller.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using namespace vjoyctrl;

namespace {
struct CountingClient : SendRequester {
    int requests = 0;
    void send_update() override { ++requests; }
};

const QString PREFIX = QStringLiteral("gamepc/vjoy_server/vjoy2");
} // namespace

class TstVjoyController : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void prefix_and_status_port();
    void host_name_is_one_segment_data();
    void host_name_is_one_segment();
    void axis_port_life_cycle();
    void num_buttons_data();
    void num_buttons();
    void button_ports_keep_connections_when_raised();
    void axis_conversion_data();
    void axis_conversion();
    void axis_send_requests();
    void send_requests_follow_the_real_value_data();
    void send_requests_follow_the_real_value();
    void values_delivered_while_ports_are_added();
    void button_send_requests_data();
    void button_send_requests();
    void taken_paths_are_left_alone();
    void ports_go_with_the_controller();

  private:
    data_router::DataRouter* router() { return mWorld->router(); }
    data_router::InputPort* input(const QString& rel) {
        return qobject_cast<data_router::InputPort*>(
            router()->get_input_port(PREFIX + QLatin1Char('/') + rel));
    }
    int button_port_count() {
        int n = 0;
        for (int i = 1; i <= 130; ++i)
            n += input(QStringLiteral("button%1").arg(i)) != nullptr;
        return n;
    }

    std::unique_ptr<tuvi_test::CoreFixture> mWorld;
    std::unique_ptr<VjoyController> mCtrl;
    CountingClient mClient;
};

void TstVjoyController::init() {
    mWorld =
        std::make_unique<tuvi_test::CoreFixture>(tuvi_test::source_path(u"resources"_s), false);
    mClient = {};
    mCtrl = std::make_unique<VjoyController>();
    mCtrl->initialize(&mClient, QStringLiteral("GamePC"), 2);
}

void TstVjoyController::cleanup() {
    mCtrl.reset();
    mWorld.reset();
}

void TstVjoyController::prefix_and_status_port() {
    QCOMPARE(mCtrl->get_id(), 2);
    QCOMPARE(mCtrl->port_paths_prefix(), PREFIX);
    auto* status =
        qobject_cast<data_router::OutputPort*>(router()->get_output_port(PREFIX + u"/status"_s));
    QVERIFY(status);
    QCOMPARE(router()->get_input_ports().size(), 0);
    mCtrl->set_status(QStringLiteral("ok"));
    QCOMPARE(status->get_data(), QVariant(QStringLiteral("ok")));
}

void TstVjoyController::host_name_is_one_segment_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("status_path");
    QTest::newRow("ordinary") << "GamePC"
                              << "gamepc/vjoy_server/vjoy7"
                              << "gamepc/vjoy_server/vjoy7/status";
    QTest::newRow("colon, as the router changes it") << "Host:1"
                                                     << "host:1/vjoy_server/vjoy7"
                                                     << "host_1/vjoy_server/vjoy7/status";
    QTest::newRow("slash") << "a/B"
                           << "a_b/vjoy_server/vjoy7"
                           << "a_b/vjoy_server/vjoy7/status";
    QTest::newRow("only slashes") << "//"
                                  << "__/vjoy_server/vjoy7"
                                  << "__/vjoy_server/vjoy7/status";
    QTest::newRow("path of another server") << "gamepc/vjoy_server/vjoy2"
                                            << "gamepc_vjoy_server_vjoy2/vjoy_server/vjoy7"
                                            << "gamepc_vjoy_server_vjoy2/vjoy_server/vjoy7/status";
    QTest::newRow("empty") << ""
                           << "_/vjoy_server/vjoy7"
                           << "_/vjoy_server/vjoy7/status";
}

void TstVjoyController::host_name_is_one_segment() {
    QFETCH(QString, host);
    QFETCH(QString, prefix);
    QFETCH(QString, status_path);
    VjoyController ctrl;
    ctrl.initialize(&mClient, host, 7);
    QCOMPARE(ctrl.port_paths_prefix(), prefix);
    ctrl.vjoy_config_changed(QStringLiteral("axis_x"), QStringLiteral("enabled"));
    auto* status = router()->get_output_port(status_path);
    QVERIFY(qobject_cast<data_router::OutputPort*>(status));
    // Exactly one object above "vjoy_server": the host's own segment.
    QCOMPARE(qobject_cast<data_router::OutputPort*>(status)->get_port_path(), status_path);
    QCOMPARE(status_path.count(QLatin1Char('/')), 3);
    QString axis_path = status_path;
    axis_path.replace(QLatin1String("/status"), QLatin1String("/axis_x"));
    QVERIFY(router()->get_input_port(axis_path));
    // Controller 2 of GamePC (made in init()) is untouched by a look-alike name.
    QVERIFY(router()->get_output_port(PREFIX + u"/status"_s));
    QCOMPARE(router()->get_output_ports().size(), 2);
}

void TstVjoyController::axis_port_life_cycle() {
    mCtrl->vjoy_config_changed(QStringLiteral("axis_x"), QStringLiteral("enabled"));
    mCtrl->vjoy_config_changed(QStringLiteral("slider2"), QStringLiteral("enabled"));
    auto* x = input(QStringLiteral("axis_x"));
    QVERIFY(x);
    QVERIFY(input(QStringLiteral("slider2")));
    QCOMPARE(platform::get_meta(x, QStringLiteral("input_port_type")), QVariant(0));
    // Enabling again keeps the same port.
    mCtrl->vjoy_config_changed(QStringLiteral("axis_x"), QStringLiteral("enabled"));
    QCOMPARE(input(QStringLiteral("axis_x")), x);

    x->put_data(0.8);
    QCOMPARE(mCtrl->get_state().axes[0], 0.8);
    const int requests = mClient.requests;
    mCtrl->vjoy_config_changed(QStringLiteral("axis_x"), QStringLiteral("disabled"));
    QVERIFY(!input(QStringLiteral("axis_x")));
    QCOMPARE(mCtrl->get_state().axes[0], 0.0);
    QCOMPARE(mClient.requests, requests); // a removal sends nothing by itself
    // Unknown names and values other than "enabled" create nothing.
    mCtrl->vjoy_config_changed(QStringLiteral("axis_w"), QStringLiteral("enabled"));
    mCtrl->vjoy_config_changed(QStringLiteral("axis_y"), QStringLiteral("Enabled"));
    QCOMPARE(router()->get_input_ports().size(), 1);
}

void TstVjoyController::num_buttons_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("ports");
    QTest::newRow("8") << "8" << 8;
    QTest::newRow("128") << "128" << 128;
    QTest::newRow("above 128") << "129" << 128;
    QTest::newRow("huge") << "99999999999999999999999999" << 128;
    QTest::newRow("negative") << "-5" << 0;
    QTest::newRow("huge negative") << "-99999999999999999999999999" << 0;
    QTest::newRow("not a number") << "eight" << 0;
    QTest::newRow("trailing junk") << "8x" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TstVjoyController::num_buttons() {
    QFETCH(QString, value);
    QFETCH(int, ports);
    mCtrl->vjoy_config_changed(QStringLiteral("num_buttons"), QStringLiteral("12"));
    input(QStringLiteral("button12"))->put_data(true);
    QVERIFY(mCtrl->get_state().buttons[11]);
    mCtrl->vjoy_config_changed(QStringLiteral("num_buttons"), value);
    QCOMPARE(button_port_count(), ports);
    QCOMPARE(mCtrl->get_state().buttons[11], ports >= 12);
    if (ports > 0) {
        auto* last = input(QStringLiteral("button%1").arg(ports));
        QCOMPARE(platform::get_meta(last, QStringLiteral("input_port_type")), QVariant(1));
        QCOMPARE(platform::get_meta(last, QStringLiteral("button_idx")), QVariant(ports - 1));
    }
}

void TstVjoyController::button_ports_keep_connections_when_raised() {
    auto* source = router()->add_output_port(QStringLiteral("pad/b1"));
    mCtrl->vjoy_config_changed(QStringLiteral("num_buttons"), QStringLiteral("8"));
    auto* b1 = input(QStringLiteral("button1"));
    auto* b5 = input(QStringLiteral("button5"));
    QVERIFY(router()->add_connection(source, b1));
    mCtrl->vjoy_config_changed(QStringLiteral("num_buttons"), QStringLiteral("12"));
    QCOMPARE(button_port_count(), 12);
    QCOMPARE(input(QStringLiteral("button1")), b1);
    QVERIFY(router()->has_connection(u"pad/b1"_s, PREFIX + u"/button1"_s));

    input(QStringLiteral("button5"))->put_data(1);
    input(QStringLiteral("button10"))->put_data(1);
    mCtrl->vjoy_config_changed(QStringLiteral("num_buttons"), QStringLiteral("4"));
    QCOMPARE(button_port_count(), 4);
    QVERIFY(!input(QStringLiteral("button5")));
    QVERIFY(!mCtrl->get_state().buttons[4]);
    QVERIFY(!mCtrl->get_state().buttons[9]);
    QVERIFY(router()->has_connection(u"pad/b1"_s, PREFIX + u"/button1"_s));
    // A removed port's old object gets no more values.
    QSignalSpy spy(b5, &data_router::InputPort::data_changed);
    source->put_data(true);
    QCOMPARE(spy.count(), 0);
    QVERIFY(mCtrl->get_state().buttons[0]);
}

void TstVjoyController::axis_conversion_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("stored");
    QTest::newRow("2.5 clamps") << QVariant(2.5) << 1.0;
    QTest::newRow("-7 clamps") << QVariant(-7) << -1.0;
    QTest::newRow("text 0.25") << QVariant(QStringLiteral("0.25")) << 0.25;
    QTest::newRow("null") << QVariant() << 0.0;
    QTest::newRow("true") << QVariant(true) << 1.0;
    QTest::newRow("text not a number") << QVariant(QStringLiteral("left")) << 0.0;
    QTest::newRow("text nan") << QVariant(QStringLiteral("nan")) << 0.0;
}

void TstVjoyController::axis_conversion() {
    QFETCH(QVariant, value);
    QFETCH(double, stored);
    mCtrl->vjoy_config_changed(QStringLiteral("axis_z_rot"), QStringLiteral("enabled"));
    input(QStringLiteral("axis_z_rot"))->put_data(0.5);
    input(QStringLiteral("axis_z_rot"))->put_data(value);
    QCOMPARE(mCtrl->get_state().axes[5], stored);
}

void TstVjoyController::axis_send_requests() {
    mCtrl->vjoy_config_changed(QStringLiteral("axis_y"), QStringLiteral("enabled"));
    auto* y = input(QStringLiteral("axis_y"));
    mClient.requests = 0;
    // 0 -> 0.3 -> 0.6 -> 0: every change asks for a packet.
    QList<int> after;
    for (double v : {0.3, 0.6, 0.0}) {
        y->put_data(v);
        after << mClient.requests;
    }
    QCOMPARE(after, QList<int>({1, 2, 3}));
    // Equal values and a clamped change that stays at 1 request nothing.
    y->put_data(0.0);
    y->put_data(2.0);
    QCOMPARE(mClient.requests, 4);
    y->put_data(3.0);
    QCOMPARE(mClient.requests, 4);
    // Null counts as 0.
    y->put_data(QVariant());
    QCOMPARE(mClient.requests, 5);
}

void TstVjoyController::send_requests_follow_the_real_value_data() {
    // Leaving and reaching 0 are tested on the converted real value; other
    // changes ask for a packet when the packet's value (1/127 steps) changes.
    QTest::addColumn<QVariant>("from");
    QTest::addColumn<QVariant>("to");
    QTest::addColumn<int>("requests");
    QTest::newRow("0 to a value below one packet step") << QVariant(0.0) << QVariant(0.004) << 1;
    QTest::newRow("below one step back to 0") << QVariant(0.004) << QVariant(0) << 1;
    QTest::newRow("below one step to a full value") << QVariant(0.004) << QVariant(0.3) << 1;
    QTest::newRow("within one packet step") << QVariant(0.5) << QVariant(0.501) << 0;
    QTest::newRow("one packet step") << QVariant(0.5) << QVariant(0.51) << 1;
    QTest::newRow("across 0 without touching it") << QVariant(0.5) << QVariant(-0.5) << 1;
    QTest::newRow("text 0 to text 0.5") << QVariant(u"0"_s) << QVariant(u"0.5"_s) << 1;
    QTest::newRow("text that is not a number counts as 0")
        << QVariant(0.5) << QVariant(u"up"_s) << 1;
    QTest::newRow("clamped values differ only before clamping")
        << QVariant(-1.5) << QVariant(-9) << 0;
}

void TstVjoyController::send_requests_follow_the_real_value() {
    QFETCH(QVariant, from);
    QFETCH(QVariant, to);
    QFETCH(int, requests);
    mCtrl->vjoy_config_changed(QStringLiteral("slider1"), QStringLiteral("enabled"));
    auto* port = input(QStringLiteral("slider1"));
    port->put_data(from);
    mClient.requests = 0;
    port->put_data(to);
    QCOMPARE(mClient.requests, requests);
}

void TstVjoyController::values_delivered_while_ports_are_added() {
    // A saved connection restored the moment a port appears delivers the source's
    // value during add_input_port; the state must not miss it.
    auto* pad_button = router()->add_output_port(QStringLiteral("pad/b"), true);
    auto* pad_axis = router()->add_output_port(QStringLiteral("pad/x"), -0.75);
    connect(router(), &data_router::DataRouter::input_port_added, this,
            [&](data_router::InputPort* in) {
                const QString path = in->get_port_path();
                if (path == PREFIX + u"/button3"_s)
                    router()->add_connection(pad_button, in);
                else if (path == PREFIX + u"/axis_y"_s)
                    router()->add_connection(pad_axis, in);
            });
    mClient.requests = 0;
    mCtrl->vjoy_config_changed(QStringLiteral("num_buttons"), QStringLiteral("4"));
    mCtrl->vjoy_config_changed(QStringLiteral("axis_y"), QStringLiteral("enabled"));
    QVERIFY(router()->has_connection(u"pad/b"_s, PREFIX + u"/button3"_s));
    QVERIFY(mCtrl->get_state().buttons[2]);
    QVERIFY(!mCtrl->get_state().buttons[1]);
    QCOMPARE(mCtrl->get_state().axes[1], -0.75);
    QCOMPARE(mClient.requests, 2); // a press and an axis leaving 0
    // The next change is seen against the value taken, not against null.
    pad_button->put_data(1);
    QCOMPARE(mClient.requests, 2);
    pad_button->put_data(false);
    QCOMPARE(mClient.requests, 3);
    QVERIFY(!mCtrl->get_state().buttons[2]);
}

void TstVjoyController::button_send_requests_data() {
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("pressed");
    QTest::newRow("1 then true: one press") << QVariantList{1, true} << 1 << true;
    QTest::newRow("press, release") << QVariantList{true, 0.0} << 2 << false;
    QTest::newRow("null and false") << QVariantList{QVariant(), false} << 0 << false;
    QTest::newRow("text") << QVariantList{QStringLiteral("x"), QStringLiteral("false")} << 2
                          << false;
}

void TstVjoyController::button_send_requests() {
    QFETCH(QVariantList, values);
    QFETCH(int, requests);
    QFETCH(bool, pressed);
    mCtrl->vjoy_config_changed(QStringLiteral("num_buttons"), QStringLiteral("3"));
    mClient.requests = 0;
    for (const QVariant& v : values)
        input(QStringLiteral("button3"))->put_data(v);
    QCOMPARE(mClient.requests, requests);
    QCOMPARE(mCtrl->get_state().buttons[2], pressed);
}

void TstVjoyController::taken_paths_are_left_alone() {
    // A second controller with the same prefix gets no ports, and changes nothing.
    CountingClient other_client;
    VjoyController other;
    other.initialize(&other_client, QStringLiteral("gamepc"), 2);
    mCtrl->vjoy_config_changed(QStringLiteral("axis_x"), QStringLiteral("enabled"));
    other.vjoy_config_changed(QStringLiteral("axis_x"), QStringLiteral("enabled"));
    other.vjoy_config_changed(QStringLiteral("num_buttons"), QStringLiteral("2"));
    mCtrl->vjoy_config_changed(QStringLiteral("num_buttons"), QStringLiteral("2"));
    QCOMPARE(button_port_count(), 2); // the other one took them first
    input(QStringLiteral("axis_x"))->put_data(1.0);
    QCOMPARE(mCtrl->get_state().axes[0], 1.0);
    QCOMPARE(other.get_state().axes[0], 0.0);
    other.set_status(QStringLiteral("mine"));
    auto* status =
        qobject_cast<data_router::OutputPort*>(router()->get_output_port(PREFIX + u"/status"_s));
    QVERIFY(status->get_data().isNull());
}

void TstVjoyController::ports_go_with_the_controller() {
    mCtrl->vjoy_config_changed(QStringLiteral("axis_x"), QStringLiteral("enabled"));
    mCtrl->vjoy_config_changed(QStringLiteral("num_buttons"), QStringLiteral("5"));
    QCOMPARE(router()->get_input_ports().size(), 6);
    mCtrl.reset();
    QCOMPARE(router()->get_input_ports().size(), 0);
    QCOMPARE(router()->get_output_ports().size(), 0);
    QVERIFY(!router()->get_output_port(QStringLiteral("gamepc")));
}

QTEST_MAIN(TstVjoyController)
#include "tst_vjoy_controller.moc"
