// The OSC ports module against liblo's own tools as the peer: oscsend sends to
// the module's listening port, oscdump prints what the module sends. Loopback
// only.
#include "osc_bytes.h"
#include "osc_peers.h"
#include "support/core_fixture.h"
#include "support/pump.h"

#include "data_router/data_router.h"
#include "osc_io_ports/osc.h"
#include "osc_io_ports/osc_config_gui.h"
#include "osc_io_ports/osc_endpoint.h"
#include "osc_io_ports/osc_io_ports.h"
#include "osc_io_ports/osc_scheme_handler.h"
#include "osc_io_ports/osc_targets.h"
#include "platform/meta.h"
#include "tuvi/task.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

using namespace osc_test;
using osc_io_ports::OscEndpoint;
using osc_io_ports::OscIoPorts;
using osc_io_ports::OscMessage;

namespace {} // namespace

class TestOscIoPorts : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void parses_urls_data();
    void parses_urls();
    void received_addresses_become_ports();
    void input_values_reach_oscdump();
    void bundle_arrives_in_order();
    void one_message_per_address_per_frame();
    void send_all_resends_inputs();
    void malformed_flood_is_dropped_and_noted_once();
    void only_the_target_host_is_heard();
    void screen_lists_addresses_and_applies_settings();
    void task_is_named_by_target_and_ends_the_module();
    void urls_spawn_modules();
    void targets_are_restored_after_a_restart();
    void broken_targets_file_is_kept_aside_data();
    void broken_targets_file_is_kept_aside();

  private:
    void wait_until_dump_listens(Dump& dump);
    // A fresh world with the real resources, its etc/osc_targets.json holding
    // `saved` (none when null), and the URL handler as start-up makes it.
    void restart(const QByteArray& saved);
    QList<OscIoPorts*> spawned() const {
        return mWorld->core()->modules_node()->findChildren<OscIoPorts*>();
    }
    QByteArray saved_file() const;
    std::unique_ptr<osc_io_ports::OscSchemeHandler> mHandler;
    std::unique_ptr<tuvi_test::CoreFixture> mWorld;
    QPointer<OscIoPorts> mOsc;
};

void TestOscIoPorts::init() {
    mWorld = std::make_unique<tuvi_test::CoreFixture>();
    mOsc = new OscIoPorts;
    mOsc->setParent(mWorld->root());
}

void TestOscIoPorts::cleanup() {
    delete mOsc;
    mHandler.reset();
    mWorld.reset();
}

QByteArray TestOscIoPorts::saved_file() const {
    QFile f(mWorld->data_dir() + osc_io_ports::saved_targets::FILE_PATH);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestOscIoPorts::restart(const QByteArray& saved) {
    delete mOsc;
    mHandler.reset();
    mWorld.reset();
    mWorld = std::make_unique<tuvi_test::CoreFixture>(tuvi_test::source_path(u"resources"_qs));
    osc_io_ports::register_scenes();
    if (!saved.isNull()) {
        QVERIFY(QDir().mkpath(mWorld->data_dir() + u"etc"_qs));
        QFile f(mWorld->data_dir() + osc_io_ports::saved_targets::FILE_PATH);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(saved);
    }
    mWorld->clear_log(); // the core's services, which this world does not register
    mHandler = std::make_unique<osc_io_ports::OscSchemeHandler>();
    mHandler->setParent(mWorld->root());
    mHandler->ready();
}

void TestOscIoPorts::parses_urls_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("listen");
    QTest::newRow("host and port")
        << u"osc://127.0.0.1:9000"_qs << true << u"127.0.0.1"_qs << 9000 << 0;
    QTest::newRow("listening port")
        << u"osc://mixer:10023?listen=10024"_qs << true << u"mixer"_qs << 10023 << 10024;
    QTest::newRow("no port") << u"osc://127.0.0.1"_qs << false << QString() << 0 << 0;
    QTest::newRow("other scheme") << u"vjoy://127.0.0.1:9000"_qs << false << QString() << 0 << 0;
    QTest::newRow("bad listening port") << u"osc://h:1?listen=x"_qs << false << QString() << 0 << 0;
}

void TestOscIoPorts::parses_urls() {
    QFETCH(QString, url);
    QFETCH(bool, ok);
    const auto parsed = osc_io_ports::parse_osc_url(url);
    QCOMPARE(parsed.has_value(), ok);
    if (!ok)
        return;
    QTEST(parsed->host, "host");
    QTEST(parsed->port, "port");
    QTEST(parsed->listen_port, "listen");
}

void TestOscIoPorts::received_addresses_become_ports() {
    QVERIFY(mOsc->configure(u"127.0.0.1"_qs, free_udp_port(), 0));
    const int port = mOsc->listening_port();
    QVERIFY(port > 0);
    QVERIFY(oscsend(port, u"/1/fader1"_qs, u"f"_qs, {u"0.25"_qs}));
    QVERIFY(oscsend(port, u"/label:x"_qs, u"s"_qs, {u"hi"_qs}));
    QVERIFY(oscsend(port, u"/xy"_qs, u"ff"_qs, {u"0.5"_qs, u"1"_qs}));
    auto* r = mWorld->router();
    const QString prefix = mOsc->port_prefix();
    QVERIFY(tuvi_test::pump_real_time(
        mWorld->engine(), [&] { return r->has_output_port(prefix + u"/xy"_qs); }, 5));
    auto* fader =
        qobject_cast<data_router::OutputPort*>(r->get_output_port(prefix + u"/1/fader1"_qs));
    QVERIFY(fader);
    QCOMPARE(fader->get_data(), QVariant(0.25));
    QCOMPARE(platform::get_meta(fader, OscIoPorts::TYPE_META), QVariant(u"f"_qs));
    // The port path rule makes ':' safe; the port is still there under its address.
    QCOMPARE(mOsc->last_value(u"/label:x"_qs), QVariant(u"hi"_qs));
    QCOMPARE(mOsc->last_value(u"/xy"_qs), QVariant(QVariantList{0.5, 1.0}));
    // Each received address can be sent to as well.
    QVERIFY(r->has_input_port(prefix + u"/1/fader1"_qs));
}

void TestOscIoPorts::wait_until_dump_listens(Dump& dump) {
    // oscdump says nothing when it is ready: poke it until it prints.
    auto* probe = qobject_cast<data_router::InputPort*>(
        mWorld->router()->get_input_port(mOsc->port_prefix() + u"/ready"_qs));
    QVERIFY(probe);
    int n = 0;
    QVERIFY(tuvi_test::pump_real_time(
        mWorld->engine(),
        [&] {
            probe->put_data(++n);
            mWorld->engine().flush_end_of_frame();
            QTest::qWait(20);
            return !dump.lines_of(u"/ready"_qs).isEmpty();
        },
        10));
}

void TestOscIoPorts::input_values_reach_oscdump() {
    Dump dump;
    QVERIFY(mOsc->configure(u"127.0.0.1"_qs, dump.port, 0));
    QVERIFY(mOsc->add_address(u"/ready"_qs));
    QVERIFY(mOsc->add_address(u"/1/fader1"_qs));
    wait_until_dump_listens(dump);
    auto* in = qobject_cast<data_router::InputPort*>(
        mWorld->router()->get_input_port(mOsc->port_prefix() + u"/1/fader1"_qs));
    QVERIFY(in);
    in->put_data(0.25);
    in->put_data(7);
    in->put_data(u"go"_qs);
    in->put_data(true);
    mWorld->engine().flush_end_of_frame();
    in->put_data(QVariantList{1, 0.5});
    mWorld->engine().flush_end_of_frame();
    QVERIFY(tuvi_test::pump_real_time(
        mWorld->engine(), [&] { return dump.lines_of(u"/1/fader1"_qs).size() >= 2; }, 5));
    QTest::qWait(100);
    // The newest value of the frame went, typed from the value.
    QCOMPARE(dump.lines_of(u"/1/fader1"_qs),
             (QStringList{u"/1/fader1 T #T"_qs, u"/1/fader1 if 1 0.500000"_qs}));
}

void TestOscIoPorts::bundle_arrives_in_order() {
    QVERIFY(mOsc->configure(u"127.0.0.1"_qs, free_udp_port(), 0));
    QStringList order;
    connect(mOsc->endpoint(), &OscEndpoint::message_received, this,
            [&](const OscMessage& m) { order << m.address; });
    QUdpSocket peer;
    const QByteArray packet =
        bundle({float_message("/c", 1), float_message("/a", 2), float_message("/b", 3)});
    peer.writeDatagram(packet, LOOPBACK, quint16(mOsc->listening_port()));
    QVERIFY(tuvi_test::pump_real_time(
        mWorld->engine(), [&] { return order.size() == 3; }, 5));
    QCOMPARE(order, (QStringList{u"/c"_qs, u"/a"_qs, u"/b"_qs}));
    QCOMPARE(mOsc->last_value(u"/b"_qs), QVariant(3.0));
}

void TestOscIoPorts::one_message_per_address_per_frame() {
    Dump dump;
    QVERIFY(mOsc->configure(u"127.0.0.1"_qs, dump.port, 0));
    QVERIFY(mOsc->add_address(u"/ready"_qs));
    QVERIFY(mOsc->add_address(u"/f/1"_qs));
    QVERIFY(mOsc->add_address(u"/f/2"_qs));
    wait_until_dump_listens(dump);
    auto* r = mWorld->router();
    auto* f1 =
        qobject_cast<data_router::InputPort*>(r->get_input_port(mOsc->port_prefix() + u"/f/1"_qs));
    auto* f2 =
        qobject_cast<data_router::InputPort*>(r->get_input_port(mOsc->port_prefix() + u"/f/2"_qs));
    const qint64 before = mOsc->sent_count();
    mWorld->engine().set_target_fps(120);
    // 120 frames of a drag that moves each fader five times a frame.
    for (int frame = 0; frame < 120; ++frame) {
        for (int k = 1; k <= 5; ++k) {
            f1->put_data(frame * 10 + k);
            f2->put_data(-(frame * 10 + k));
        }
        mWorld->engine().advance(1.0 / 120);
        QCoreApplication::processEvents();
    }
    QCOMPARE(mOsc->sent_count() - before, 240);
    QVERIFY(tuvi_test::pump_real_time(
        mWorld->engine(), [&] { return dump.lines_of(u"/f/2"_qs).size() >= 120; }, 10));
    QTest::qWait(100);
    const QStringList lines = dump.lines_of(u"/f/1"_qs);
    QCOMPARE(lines.size(), 120);
    QCOMPARE(lines.first(), u"/f/1 i 5"_qs);
    QCOMPARE(lines.last(), u"/f/1 i 1195"_qs);
    QCOMPARE(dump.lines_of(u"/f/2"_qs).size(), 120);
}

void TestOscIoPorts::send_all_resends_inputs() {
    Dump dump;
    QVERIFY(mOsc->configure(u"127.0.0.1"_qs, dump.port, 0));
    QVERIFY(mOsc->add_address(u"/ready"_qs));
    QVERIFY(mOsc->add_address(u"/a"_qs));
    QVERIFY(mOsc->add_address(u"/never"_qs));
    wait_until_dump_listens(dump);
    qobject_cast<data_router::InputPort*>(
        mWorld->router()->get_input_port(mOsc->port_prefix() + u"/a"_qs))
        ->put_data(0.5);
    mWorld->engine().flush_end_of_frame();
    mOsc->gui()->send_all_button()->click();
    mWorld->engine().flush_end_of_frame();
    QVERIFY(tuvi_test::pump_real_time(
        mWorld->engine(), [&] { return dump.lines_of(u"/a"_qs).size() >= 2; }, 5));
    QCOMPARE(dump.lines_of(u"/a"_qs), (QStringList{u"/a f 0.500000"_qs, u"/a f 0.500000"_qs}));
    // An input that never got a value sends nothing.
    QVERIFY(dump.lines_of(u"/never"_qs).isEmpty());
}

void TestOscIoPorts::malformed_flood_is_dropped_and_noted_once() {
    QVERIFY(mOsc->configure(u"127.0.0.1"_qs, free_udp_port(), 0));
    QUdpSocket peer;
    peer.bind(LOOPBACK, 0);
    const QByteArray junk[] = {QByteArray("garbage!"), osc_string("/a") + osc_string(",f"),
                               osc_string("#bundle") + be32(0) + be32(1) + be32(99)};
    constexpr int FLOOD = 10000;
    for (int sent = 0; sent < FLOOD;) {
        // In batches the socket's buffer holds.
        for (int k = 0; k < 50; ++k, ++sent)
            peer.writeDatagram(junk[sent % 3], LOOPBACK, quint16(mOsc->listening_port()));
        const qint64 want = sent;
        QVERIFY(tuvi_test::pump_real_time(
            mWorld->engine(), [&] { return mOsc->endpoint()->malformed_count() >= want; }, 5));
    }
    QCOMPARE(mOsc->endpoint()->malformed_count(), qint64(FLOOD));
    const QString source = u"127.0.0.1:"_qs + QString::number(peer.localPort());
    const QStringList notes = mWorld->log_texts(u"notice"_qs).filter(u"malformed"_qs);
    QCOMPARE(notes, QStringList{u"Dropped 1 malformed OSC packet(s) from "_qs + source});
    // A minute later the next one is noted with all dropped since the last note.
    mWorld->engine().advance(61);
    peer.writeDatagram(junk[0], LOOPBACK, quint16(mOsc->listening_port()));
    QVERIFY(tuvi_test::pump_real_time(
        mWorld->engine(), [&] { return mOsc->endpoint()->malformed_count() > FLOOD; }, 5));
    QCOMPARE(mWorld->log_texts(u"notice"_qs).filter(u"malformed"_qs),
             (QStringList{notes[0], u"Dropped 10000 malformed OSC packet(s) from "_qs + source}));
    // Still answering: a good message after the flood lands on its port.
    peer.writeDatagram(float_message("/after", 0.75f), LOOPBACK, quint16(mOsc->listening_port()));
    QVERIFY(tuvi_test::pump_real_time(
        mWorld->engine(), [&] { return mOsc->last_value(u"/after"_qs).isValid(); }, 5));
    QCOMPARE(mOsc->last_value(u"/after"_qs), QVariant(0.75));
}

void TestOscIoPorts::only_the_target_host_is_heard() {
    QVERIFY(mOsc->configure(u"127.0.0.1"_qs, free_udp_port(), 0));
    // Another loopback address stands for another host.
    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress(u"127.0.0.2"_qs), 0));
    const quint16 port = quint16(mOsc->listening_port());
    stranger.writeDatagram(float_message("/1/fader1", 0.5f), LOOPBACK, port);
    stranger.writeDatagram(float_message("/1/fader1", 0.6f), LOOPBACK, port);
    QVERIFY(tuvi_test::pump_real_time(
        mWorld->engine(), [&] { return mOsc->endpoint()->foreign_count() == 2; }, 5));
    QVERIFY(!mOsc->last_value(u"/1/fader1"_qs).isValid());
    QCOMPARE(mWorld->log_texts(u"notice"_qs).filter(u"Ignored"_qs),
             QStringList{u"Ignored 1 OSC packet(s) from 127.0.0.2:"_qs +
                         QString::number(stranger.localPort()) +
                         u", which is not the target 127.0.0.1"_qs});
    // The target's host from any of its ports is heard.
    QVERIFY(oscsend(port, u"/1/fader1"_qs, u"f"_qs, {u"0.25"_qs}));
    QVERIFY(tuvi_test::pump_real_time(
        mWorld->engine(), [&] { return mOsc->last_value(u"/1/fader1"_qs).isValid(); }, 5));
    QCOMPARE(mOsc->last_value(u"/1/fader1"_qs), QVariant(0.25));
    // Open to every sender when asked.
    mOsc->endpoint()->set_accept_any_source(true);
    stranger.writeDatagram(float_message("/1/fader1", 0.75f), LOOPBACK, port);
    QVERIFY(tuvi_test::pump_real_time(
        mWorld->engine(), [&] { return mOsc->last_value(u"/1/fader1"_qs) == QVariant(0.75); }, 5));
}

void TestOscIoPorts::screen_lists_addresses_and_applies_settings() {
    QVERIFY(mOsc->configure(u"127.0.0.1"_qs, 9, 0));
    auto* gui = mOsc->gui();
    QCOMPARE(gui->host_edit()->text(), u"127.0.0.1"_qs);
    QCOMPARE(gui->listen_edit()->text().toInt(), mOsc->listening_port());
    QVERIFY(mOsc->add_address(u"/b"_qs));
    QVERIFY(oscsend(mOsc->listening_port(), u"/a"_qs, u"f"_qs, {u"0.25"_qs}));
    QVERIFY(tuvi_test::pump_real_time(
        mWorld->engine(), [&] { return gui->address_rows().size() == 2; }, 5));
    QCOMPARE(gui->address_rows(), (QStringList{u"/a   0.25"_qs, u"/b   –"_qs}));
    // Apply: a new target and listening port; the old ports go.
    const int listen = free_udp_port();
    gui->host_edit()->setText(u"127.0.0.1"_qs);
    gui->port_edit()->setText(u"9100"_qs);
    gui->listen_edit()->setText(QString::number(listen));
    gui->apply_button()->click();
    QCOMPARE(mOsc->port(), 9100);
    QCOMPARE(mOsc->listening_port(), listen);
    QCOMPARE(mOsc->port_prefix(), u"osc/127.0.0.1_9100"_qs);
    QVERIFY(!mWorld->router()->has_output_port(u"osc/127.0.0.1_9/a"_qs));
    QVERIFY(gui->address_rows().isEmpty());
    // A port that is taken is said so on the screen.
    QUdpSocket taken;
    QVERIFY(taken.bind(QHostAddress::Any, 0));
    QVERIFY(!mOsc->configure(u"127.0.0.1"_qs, 9100, taken.localPort()));
    QCOMPARE(mWorld->log_texts().last(),
             u"Could not listen on UDP port "_qs + QString::number(taken.localPort()));
}

void TestOscIoPorts::task_is_named_by_target_and_ends_the_module() {
    mOsc->ready();
    QVERIFY(mOsc->configure(u"127.0.0.1"_qs, 9000, 0));
    mOsc->add_address(u"/a"_qs);
    tuvi::Task* task = mWorld->core()->get_task(mOsc->task_id());
    QVERIFY(task);
    QCOMPARE(task->name(), u"OSC 127.0.0.1:9000"_qs);
    const auto kill = task->ops().value(tuvi::task_keys::KILL).value<platform::FuncRef>();
    QVERIFY(kill.is_valid());
    const int id = mOsc->task_id();
    kill.call();
    mWorld->engine().flush_end_of_frame();
    QVERIFY(mOsc.isNull());
    QVERIFY(!mWorld->core()->get_task(id));
    QVERIFY(!mWorld->router()->has_output_port(u"osc/127.0.0.1_9000/a"_qs));
}

void TestOscIoPorts::urls_spawn_modules() {
    // A world with the real resource tree, where the module and the handler are described.
    delete mOsc;
    mWorld.reset();
    mWorld = std::make_unique<tuvi_test::CoreFixture>(tuvi_test::source_path(u"resources"_qs));
    osc_io_ports::register_scenes();
    auto* core = mWorld->core();
    auto spawned = [&] { return core->modules_node()->findChildren<OscIoPorts*>(); };
    auto* handler = new osc_io_ports::OscSchemeHandler;
    handler->setParent(mWorld->root());
    handler->ready();
    QVERIFY(core->open(u"osc://127.0.0.1:9000?listen=0"_qs));
    QCOMPARE(spawned().size(), 1);
    QCOMPARE(spawned()[0]->port_prefix(), u"osc/127.0.0.1_9000"_qs);
    QVERIFY(spawned()[0]->listening_port() > 0);
    // The bare scheme, as the Remote Connector's button opens it: a module to set up.
    QVERIFY(core->open(u"osc"_qs));
    QCOMPARE(spawned().size(), 2);
    QVERIFY(spawned()[1]->host().isEmpty());
    QVERIFY(core->open(u"osc://127.0.0.1"_qs));
    QCOMPARE(spawned().size(), 2);
    QCOMPARE(mWorld->log_texts().last(), u"Not an OSC target: osc://127.0.0.1"_qs);
    delete handler;
}

void TestOscIoPorts::targets_are_restored_after_a_restart() {
    restart({});
    QVERIFY(mWorld->core()->open(u"osc://127.0.0.1:9000?listen=0"_qs));
    QVERIFY(mWorld->core()->open(u"osc://127.0.0.1:9100"_qs));
    QVERIFY(mWorld->core()->open(u"osc"_qs)); // no target: nothing to keep
    QCOMPARE(spawned().size(), 3);
    // The second one's screen moves it to another target: it replaces its entry.
    auto* gui = spawned()[1]->gui();
    gui->port_edit()->setText(u"9200"_qs);
    gui->listen_edit()->setText(u"0"_qs);
    gui->apply_button()->click();
    QCOMPARE(spawned()[1]->port(), 9200);
    const int listen1 = spawned()[0]->listening_port();
    const int listen2 = spawned()[1]->listening_port();
    QCOMPARE(mWorld->log_texts().join(u" | "_qs), QString());

    restart(saved_file());
    QCOMPARE(spawned().size(), 2);
    QCOMPARE(spawned()[0]->port_prefix(), u"osc/127.0.0.1_9000"_qs);
    QCOMPARE(spawned()[1]->port_prefix(), u"osc/127.0.0.1_9200"_qs);
    // The listening ports are kept too, so the peers reach the same ones.
    QCOMPARE(spawned()[0]->listening_port(), listen1);
    QCOMPARE(spawned()[1]->listening_port(), listen2);
    QCOMPARE(mWorld->log_texts().join(u" | "_qs), QString());

    // The ops button ends a target's task and forgets it; the other stays.
    tuvi::Task* task = mWorld->core()->get_task(spawned()[0]->task_id());
    QVERIFY(task);
    task->ops().value(tuvi::task_keys::KILL).value<platform::FuncRef>().call();
    mWorld->engine().flush_end_of_frame();
    QCOMPARE(spawned().size(), 1);

    restart(saved_file());
    QCOMPARE(spawned().size(), 1);
    QCOMPARE(spawned()[0]->port(), 9200);

    // A restored target that cannot listen any more is still forgotten by its ops.
    QUdpSocket taken;
    QVERIFY(taken.bind(QHostAddress::Any, 0));
    restart(QStringLiteral(R"({"version": 0, "targets": [{"host": "127.0.0.1", "port": 9300,
        "listen": %1}]})")
                .arg(taken.localPort())
                .toUtf8());
    QCOMPARE(spawned().size(), 1);
    QVERIFY(!spawned()[0]->error().isEmpty());
    mWorld->core()
        ->get_task(spawned()[0]->task_id())
        ->ops()
        .value(tuvi::task_keys::KILL)
        .value<platform::FuncRef>()
        .call();
    mWorld->engine().flush_end_of_frame();
    QVERIFY(spawned().isEmpty());
    restart(saved_file());
    QVERIFY(spawned().isEmpty());
}

void TestOscIoPorts::broken_targets_file_is_kept_aside_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("kept_aside"); // false: a file of another version, left alone
    QTest::newRow("not JSON") << QByteArray("{\"version\": 0, \"targets\": [") << true;
    QTest::newRow("targets not a list") << QByteArray(R"({"version": 0, "targets": {}})") << true;
    QTest::newRow("port out of range")
        << QByteArray(R"({"version": 0, "targets": [{"host": "h", "port": 70000, "listen": 0}]})")
        << true;
    QTest::newRow("no host") << QByteArray(
                                    R"({"version": 0, "targets": [{"port": 9000, "listen": 0}]})")
                             << true;
    QTest::newRow("another version")
        << QByteArray(R"({"version": 1, "targets": [{"host": "h", "port": 1, "listen": 0}]})")
        << false;
}

void TestOscIoPorts::broken_targets_file_is_kept_aside() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept_aside);
    restart(bytes);
    QVERIFY(spawned().isEmpty());
    QCOMPARE(mWorld->log_texts().size(), 1);
    QVERIFY(mWorld->log_texts()[0].startsWith(u"OSC targets not restored: "_qs));
    const QString path = mWorld->data_dir() + osc_io_ports::saved_targets::FILE_PATH;
    QFile bad(path + u".bad"_qs);
    QCOMPARE(bad.exists(), kept_aside);
    QCOMPARE(mWorld->log_texts()[0].contains(u".bad"_qs), kept_aside);
    if (kept_aside) {
        QVERIFY(bad.open(QIODevice::ReadOnly));
        QCOMPARE(bad.readAll(), bytes);
    }
    // Opening a target starts a new file, unless that would replace another version's.
    mWorld->clear_log();
    QVERIFY(mWorld->core()->open(u"osc://127.0.0.1:9000"_qs));
    if (kept_aside) {
        QCOMPARE(mWorld->log_texts().join(u" | "_qs), QString());
        restart(saved_file());
        QCOMPARE(spawned().size(), 1);
        QCOMPARE(spawned()[0]->port(), 9000);
    } else {
        QCOMPARE(saved_file(), bytes);
        QCOMPARE(mWorld->log_texts().size(), 1);
    }
}

QTEST_MAIN(TestOscIoPorts)
#include "tst_osc_io_ports.moc"
