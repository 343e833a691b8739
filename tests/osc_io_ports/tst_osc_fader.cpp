// A fader wired both ways to an OSC address, with oscdump and oscsend as the
// peer on loopback: its drag reaches the peer; the peer's values move it while
// no finger holds it, and wait for the release while one does.
#include "osc_peers.h"
#include "support/core_fixture.h"
#include "support/input_events.h"
#include "support/pump.h"

#include "data_router/data_router.h"
#include "oru_widgets/controls/fader_widget.h"
#include "osc_io_ports/osc_io_ports.h"
#include "tuvi/lib/widget_contract.h"

#include <QTest>

using namespace osc_test;
using tuvi_test::drag;
using tuvi_test::touch;

namespace {
// The fader is 96 x 320: its track runs from y 306 (0) to y 36 (1).
QPointF at(double fraction) {
    return {48, 306 - fraction * 270};
}
} // namespace

class TestOscFader : public QObject {
    Q_OBJECT
  private slots:
    void fader_drag_reaches_oscdump_and_oscsend_moves_it();
};

void TestOscFader::fader_drag_reaches_oscdump_and_oscsend_moves_it() {
    tuvi_test::CoreFixture world;
    Dump dump;
    osc_io_ports::OscIoPorts osc;
    osc.setParent(world.root());
    QVERIFY(osc.configure(u"127.0.0.1"_qs, dump.port, 0));
    const QString address = u"/1/fader1"_qs;
    QVERIFY(osc.add_address(address));
    QVERIFY(osc.add_address(u"/ready"_qs));

    oru_widgets::FaderWidget fader;
    fader.resize(96, 320);
    tuvi::set_widget_meta(&fader, tuvi::widget_meta::PREFIX, u"panel/fader1"_qs);
    fader.ready();
    auto* r = world.router();
    const QString osc_path = osc.port_prefix() + address;
    QVERIFY(r->add_connection(u"panel/fader1/value"_qs, osc_path));
    QVERIFY(r->add_connection(osc_path, u"panel/fader1/value"_qs));

    // oscdump prints nothing until it gets something: poke it until it does.
    auto* ready =
        qobject_cast<data_router::InputPort*>(r->get_input_port(osc.port_prefix() + u"/ready"_qs));
    int n = 0;
    QVERIFY(tuvi_test::pump_real_time(
        world.engine(),
        [&] {
            ready->put_data(++n);
            world.engine().flush_end_of_frame();
            QTest::qWait(20);
            return !dump.lines_of(u"/ready"_qs).isEmpty();
        },
        10));

    // Wiring the fader sent its value as it stood; a drag over three frames
    // sends one message a frame, float typed.
    fader._widget_frame_input(touch(0, at(0.5), true));
    world.engine().flush_end_of_frame();
    fader._widget_frame_input(drag(0, at(0.6)));
    fader._widget_frame_input(drag(0, at(0.75)));
    world.engine().flush_end_of_frame();
    fader._widget_frame_input(touch(0, at(0.75), false));
    world.engine().flush_end_of_frame();
    QVERIFY(tuvi_test::pump_real_time(
        world.engine(), [&] { return dump.lines_of(address).size() >= 3; }, 5));
    QTest::qWait(100);
    QCOMPARE(dump.lines_of(address),
             (QStringList{u"/1/fader1 f 0.000000"_qs, u"/1/fader1 f 0.500000"_qs,
                          u"/1/fader1 f 0.750000"_qs}));

    // Not touched: the peer's value moves the fader, and is not echoed back.
    QVERIFY(oscsend(osc.listening_port(), address, u"f"_qs, {u"0.25"_qs}));
    QVERIFY(tuvi_test::pump_real_time(
        world.engine(), [&] { return fader.value(u"value"_qs) == QVariant(0.25); }, 5));

    // Touched: held back until the finger lifts.
    fader._widget_frame_input(touch(0, at(0.4), true));
    QVERIFY(oscsend(osc.listening_port(), address, u"f"_qs, {u"0.875"_qs}));
    QVERIFY(tuvi_test::pump_real_time(
        world.engine(), [&] { return osc.last_value(address) == QVariant(0.875); }, 5));
    QCOMPARE(fader.value(u"value"_qs), QVariant(0.4));
    fader._widget_frame_input(touch(0, at(0.4), false));
    QCOMPARE(fader.value(u"value"_qs), QVariant(0.875));

    world.engine().flush_end_of_frame();
    QTest::qWait(100);
    QCOMPARE(dump.lines_of(address).size(), 4); // the 0.4 of the second touch, nothing more
    QCOMPARE(dump.lines_of(address).last(), u"/1/fader1 f 0.400000"_qs);
}

QTEST_MAIN(TestOscFader)
#include "tst_osc_fader.moc"
