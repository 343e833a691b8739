// The vJoy client against a fake feeder server on loopback, opened by URL.
#include "../fakes/vjoy_fake_server.h"
#include "support/core_fixture.h"
#include "tuvi/logger/logger_module.h"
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

private:
    struct Arrival {
        vjoy_fake::DecodedPacket packet;
        double engine_time;
        quint64 frame;
    };
    // Runs frames with the network's events between them, collecting datagrams.
    void run_frames(int n) {
        for (int i = 0; i < n; ++i) {
            QCoreApplication::processEvents();
            mWorld->engine().step_frame();
            mServer->drain();
        }
    }
    template <class Pred> bool run_until(Pred pred, int max_frames = 300) {
        for (int i = 0; i < max_frames && !pred(); ++i)
            run_frames(1);
        return pred();
    }
    data_router::InputPort* input(const QString& rel) {
        return qobject_cast<data_router::InputPort*>(mWorld->router()->get_input_port(u"testpc/vjoy_server/"_s + rel));
    }
    void connect_and_configure();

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
    mServer->send_raw("vjoy_config 1 axis_x enabled\nvjoy_config 1 axis_y enabled\nvjoy_config 1 num_b");
    QVERIFY(run_until([&] { return input(u"vjoy1/axis_y"_s) != nullptr; }));
    mServer->send_raw("uttons 8\nvjoy_status 1 ok\n");
    QVERIFY(run_until([&] { return input(u"vjoy1/button8"_s) != nullptr; }));
    QVERIFY(run_until([&] {
        auto* status = qobject_cast<data_router::OutputPort*>(
            mWorld->router()->get_output_port(u"testpc/vjoy_server/vjoy1/status"_s));
        return status && status->mData == QVariant(u"ok"_s);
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
    run_until([&] { return !mArrivals.isEmpty() && mArrivals.last().frame == mWorld->engine().frame_count(); });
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
    QCOMPARE(mWorld->log_texts(), QStringList{u"error:, 3"_s});
    // The last configuration stays; packets keep going to the UDP port.
    QVERIFY(input(u"vjoy1/axis_x"_s));
    QVERIFY2(mArrivals.size() >= 55, qPrintable(QString::number(mArrivals.size())));
}

QTEST_MAIN(VjoyClientIntegration)
#include "vjoy_client_integration.moc"
