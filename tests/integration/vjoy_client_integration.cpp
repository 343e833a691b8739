// The vJoy client against a fake feeder server on loopback, opened by URL.
#include "../fakes/vjoy_fake_server.h"
#include "support/core_fixture.h"
#include "support/pump.h"
#include "tuvi/logger/logger_module.h"
#include "vjoyctrl/connection.h"
#include "vjoyctrl/vjoy_client.h"
#include "vjoyctrl/vjoyctrl.h"

#include <QCoreApplication>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

class VjoyClientIntegration : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ports_values_rate_and_merging();
    void lost_connection_keeps_sending();
    void lines_sent_before_close_are_handled();
    void overlong_line_is_dropped_and_stream_goes_on();
    void flood_is_held_back_and_all_lines_arrive();
    void kill_during_a_tick();
    void crlf_lines_from_the_feeder();

  private:
    struct Arrival {
        vjoy_fake::DecodedPacket packet;
        double engine_time;
        quint64 frame;
    };
    // Runs frames with the network's events between them, collecting datagrams.
    void run_frames(int n) {
        tuvi_test::run_frames(mWorld->engine(), n, [this] { mServer->drain(); });
    }
    template <class Pred> bool run_until(Pred pred, int max_frames = 300) {
        return tuvi_test::pump_frames(mWorld->engine(), pred, max_frames,
                                      [this] { mServer->drain(); });
    }
    data_router::InputPort* input(const QString& rel) {
        return qobject_cast<data_router::InputPort*>(
            mWorld->router()->get_input_port(u"testpc/vjoy_server/"_s + rel));
    }
    void connect_and_configure();
    QVariant status(int id) const {
        auto* port = qobject_cast<data_router::OutputPort*>(
            mWorld->router()->get_output_port(u"testpc/vjoy_server/vjoy%1/status"_s.arg(id)));
        return port ? port->get_data() : QVariant();
    }

    std::unique_ptr<tuvi_test::CoreFixture> mWorld;
    std::unique_ptr<vjoy_fake::FakeServer> mServer;
    QList<Arrival> mArrivals;
    vjoyctrl::VjoyClient* mClient = nullptr;
};

void VjoyClientIntegration::initTestCase() {
    tuvi::register_scenes();
    tuvi::register_logger_scenes();
    vjoyctrl::register_scenes();
}

void VjoyClientIntegration::init() {
    mWorld = std::make_unique<tuvi_test::CoreFixture>(tuvi_test::source_path(u"resources"_s));
    mServer = std::make_unique<vjoy_fake::FakeServer>();
    QVERIFY(mServer->start());
    mArrivals.clear();
    mServer->on_datagram = [this](const vjoy_fake::FakeServer::Datagram& d) {
        auto p = vjoy_fake::decode_packet(d.bytes);
        QVERIFY2(p, d.bytes.toHex(' ').constData());
        mArrivals.append({*p, mWorld->engine().now(), mWorld->engine().frame_count()});
    };
}

void VjoyClientIntegration::cleanup() {
    mServer.reset();
    mWorld.reset();
    mClient = nullptr;
}

void VjoyClientIntegration::connect_and_configure() {
    QVERIFY(mWorld->core()->open(u"vjoy://127.0.0.1:"_s + QString::number(mServer->tcp_port())));
    for (QObject* m : mWorld->core()->get_modules())
        if (auto* c = qobject_cast<vjoyctrl::VjoyClient*>(m))
            mClient = c;
    QVERIFY(mClient);
    QVERIFY(run_until([&] { return mServer->has_client(); }));
    mServer->send_line(u"init TestPC %1 42"_s.arg(mServer->udp_port()));
    // Several lines in one segment, one split over two.
    mServer->send_raw(
        "vjoy_config 1 axis_x enabled\nvjoy_config 1 axis_y enabled\nvjoy_config 1 num_b");
    QVERIFY(run_until([&] { return input(u"vjoy1/axis_y"_s) != nullptr; }));
    mServer->send_raw("uttons 8\nvjoy_status 1 ok\n");
    QVERIFY(run_until([&] { return input(u"vjoy1/button8"_s) != nullptr; }));
    QVERIFY(run_until([&] {
        auto* status = qobject_cast<data_router::OutputPort*>(
            mWorld->router()->get_output_port(u"testpc/vjoy_server/vjoy1/status"_s));
        return status && status->get_data() == QVariant(u"ok"_s);
    }));
    QVERIFY(!input(u"vjoy1/button9"_s));
    QVERIFY(!input(u"vjoy2/axis_x"_s));
}

void VjoyClientIntegration::ports_values_rate_and_merging() {
    connect_and_configure();
    if (QTest::currentTestFailed())
        return;
    auto* router = mWorld->router();
    auto* stick = router->add_output_port(u"pad/stick/x"_s);
    auto* stick_y = router->add_output_port(u"pad/stick/y"_s);
    auto* button = router->add_output_port(u"pad/button"_s);
    QVERIFY(router->add_connection(stick, input(u"vjoy1/axis_x"_s)));
    QVERIFY(router->add_connection(stick_y, input(u"vjoy1/axis_y"_s)));
    QVERIFY(router->add_connection(button, input(u"vjoy1/button3"_s)));

    // A value put on the output ports shows up in the next packet.
    stick->put_data(0.5);
    button->put_data(true);
    mArrivals.clear();
    run_frames(1);
    QCOMPARE(mArrivals.size(), 1);
    const vjoy_fake::DecodedPacket& p = mArrivals.first().packet;
    QCOMPARE(p.client_id, 42);
    QCOMPARE(p.controllers.keys(), QList<int>{1});
    QCOMPARE(p.controllers[1].axes[0], 63);
    QCOMPARE(p.controllers[1].buttons, QSet<int>{2});

    // Idle rate: about one packet every 0.05 s, always the full state.
    mArrivals.clear();
    const double start = mWorld->engine().now();
    run_frames(60); // 2 s at 30 frames per second
    const double span = mWorld->engine().now() - start;
    const double rate = mArrivals.size() / span;
    QVERIFY2(rate > 19.0 && rate < 21.0, qPrintable(QString::number(rate)));
    for (int i = 1; i < mArrivals.size(); ++i) {
        const double gap = mArrivals[i].engine_time - mArrivals[i - 1].engine_time;
        QVERIFY2(gap < 0.07, qPrintable(QString::number(gap)));
    }
    for (const Arrival& a : mArrivals)
        QCOMPARE(a.packet.controllers[1].axes[0], 63);

    // Three input changes in one frame: one packet, at the end of that frame.
    run_until([&] {
        return !mArrivals.isEmpty() && mArrivals.last().frame == mWorld->engine().frame_count();
    });
    mArrivals.clear();
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&mWorld->engine(), &platform::Engine::frame, this, [=] {
        QObject::disconnect(*once);
        stick->put_data(0.0);
        stick_y->put_data(-1.0);
        button->put_data(false);
    });
    const quint64 frame = mWorld->engine().frame_count() + 1;
    run_frames(1);
    QCOMPARE(mArrivals.size(), 1);
    QCOMPARE(mArrivals.first().frame, frame);
    QCOMPARE(mArrivals.first().packet.controllers[1].axes[0], 0);
    QCOMPARE(mArrivals.first().packet.controllers[1].axes[1], -127);
    QVERIFY(mArrivals.first().packet.controllers[1].buttons.isEmpty());
}

void VjoyClientIntegration::lost_connection_keeps_sending() {
    connect_and_configure();
    if (QTest::currentTestFailed())
        return;
    mWorld->clear_log();
    mServer->close_client();
    mArrivals.clear();
    run_frames(90);
    QCOMPARE(mWorld->log_texts(), QStringList{u"Connection to 127.0.0.1:"_s + QString::number(mServer->tcp_port()) +
                                              u" lost: the vJoy server closed the connection. Is it still running?"_s});
    // The last configuration stays; packets keep going to the UDP port.
    QVERIFY(input(u"vjoy1/axis_x"_s));
    QVERIFY2(mArrivals.size() >= 55, qPrintable(QString::number(mArrivals.size())));
}

void VjoyClientIntegration::lines_sent_before_close_are_handled() {
    connect_and_configure();
    if (QTest::currentTestFailed())
        return;
    mWorld->clear_log();
    mServer->send_raw("vjoy_config 2 axis_z enabled\nvjoy_status 2 bye\n");
    mServer->close_client();
    QVERIFY(run_until(
        [&] { return mClient->connection()->get_status() == vjoyctrl::Connection::STATUS_ERROR; }));
    run_frames(10);
    QVERIFY(input(u"vjoy2/axis_z"_s));
    QCOMPARE(status(2), QVariant(u"bye"_s));
    QCOMPARE(mWorld->log_texts(), QStringList{u"Connection to 127.0.0.1:"_s + QString::number(mServer->tcp_port()) +
                                              u" lost: the vJoy server closed the connection. Is it still running?"_s});
}

void VjoyClientIntegration::overlong_line_is_dropped_and_stream_goes_on() {
    connect_and_configure();
    if (QTest::currentTestFailed())
        return;
    mWorld->clear_log();
    // Far above the 64 KiB line cap and the 256 KiB receive cap, without an LF.
    const QByteArray junk = "vjoy_status 3 " + QByteArray(600 * 1024, 'x');
    for (qsizetype at = 0; at < junk.size(); at += 64 * 1024) {
        mServer->send_raw(junk.mid(at, 64 * 1024));
        run_frames(2);
    }
    mServer->send_raw("\nvjoy_status 3 after\n");
    QVERIFY(run_until([&] { return status(3) == QVariant(u"after"_s); }));
    QCOMPARE(mWorld->log_texts(), QStringList{u"_receive_data(): Line too long, dropped"_s});
    QVERIFY(mServer->has_client());
}

void VjoyClientIntegration::flood_is_held_back_and_all_lines_arrive() {
    // Far more than both receive caps together (256 KiB each): the stream is read
    // only as lines are handled, and nothing is lost or stalls.
    connect_and_configure();
    if (QTest::currentTestFailed())
        return;
    // The text view of the client's logger is not what is measured here.
    qobject_cast<tuvi::LoggerModule*>(mClient->logger())->kill();
    mWorld->clear_log();
    QStringList got;
    connect(mClient->connection(), &vjoyctrl::Connection::message_received, this,
            [&](const QString& line) {
                if (line.startsWith(u"vjoy_status 4 "_s))
                    got << line.mid(14, 8);
            });
    constexpr int LINES = 120;
    QStringList sent;
    for (int i = 0; i < LINES; ++i) {
        const QString tag = u"%1"_s.arg(i, 8, 10, QLatin1Char('0'));
        sent << tag;
        mServer->send_line(u"vjoy_status 4 "_s + tag + QString(8 * 1024, QLatin1Char('y')));
    }
    QVERIFY2(run_until([&] { return got.size() == LINES; }, 600),
             qPrintable(QString::number(got.size())));
    QCOMPARE(got, sent);
    QVERIFY(status(4).toString().startsWith(sent.last()));
    QCOMPARE(mWorld->log_texts(), QStringList());
}

void VjoyClientIntegration::kill_during_a_tick() {
    // A handler of one line ends the client; the lines after it in the same tick
    // are not handled, and the client with its connection goes at the end of the
    // frame.
    connect_and_configure();
    if (QTest::currentTestFailed())
        return;
    QPointer<vjoyctrl::VjoyClient> alive(mClient);
    QStringList added;
    connect(mWorld->router(), &data_router::DataRouter::input_port_added, this,
            [&](data_router::InputPort* port) { added << port->get_port_path(); });
    connect(mClient->connection(), &vjoyctrl::Connection::message_received, this,
            [alive](const QString& line) {
                if (alive && line == u"vjoy_status 1 bye"_s)
                    alive->kill();
            });
    mServer->send_raw("vjoy_status 1 bye\nvjoy_config 1 axis_z enabled\ninit Other 1 1\n");
    QVERIFY(run_until([&] { return !alive; }));
    run_frames(10);
    QCOMPARE(added, QStringList());
    for (auto* port : mWorld->router()->get_input_ports())
        QVERIFY2(!port->get_port_path().startsWith(u"testpc/"_s),
                 qPrintable(port->get_port_path()));
    QCOMPARE(mWorld->router()->get_output_ports().size(), 0);
    mClient = nullptr;
}

void VjoyClientIntegration::crlf_lines_from_the_feeder() {
    // A feeder that ends its lines in CR LF gets the same client as one that sends LF.
    QVERIFY(mWorld->core()->open(u"vjoy://127.0.0.1:"_s + QString::number(mServer->tcp_port())));
    for (QObject* m : mWorld->core()->get_modules())
        if (auto* c = qobject_cast<vjoyctrl::VjoyClient*>(m))
            mClient = c;
    QVERIFY(mClient);
    QVERIFY(run_until([&] { return mServer->has_client(); }));
    mWorld->clear_log();
    mServer->send_raw(u"init TestPC %1 42\r\n"_s.arg(mServer->udp_port()).toLatin1());
    mServer->send_raw("vjoy_config 1 axis_x enabled\r\nvjoy_status 1 ok\r\n");
    QVERIFY(run_until([&] { return !mArrivals.isEmpty() && status(1).isValid(); }));
    QCOMPARE(mClient->client_id(), 42);
    QCOMPARE(mClient->server_hostname(), u"TestPC"_s);
    QCOMPARE(mArrivals.first().packet.client_id, 42);
    QVERIFY(input(u"vjoy1/axis_x"_s));
    QCOMPARE(status(1), QVariant(u"ok"_s));
    QCOMPARE(mWorld->log_texts(), QStringList{});
}

QTEST_MAIN(VjoyClientIntegration)
#include "vjoy_client_integration.moc"
