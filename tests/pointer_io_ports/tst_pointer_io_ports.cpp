#include "platform/end.h"
#include "platform/input_event.h"
#include "platform/meta.h"
#include "pointer_io_ports/pointer_io_ports.h"
#include "pointer_io_ports/pointer_module.h"
#include "tuvi/tst_canvas_support.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace tuvi_test;
using pointer_io_ports::PointerIoPorts;

namespace {

// The module on a shown root view, with consumers recording what its ports send.
struct World {
    World() {
        module = qobject_cast<PointerIoPorts*>(
            shell.core()->spawn_module(QStringLiteral("pointer_io_ports")));
        window = shell.view->windowHandle();
    }
    data_router::DataRouter* router() const { return shell.fixture->router(); }
    data_router::OutputPort* out(const QString& below) const {
        return qobject_cast<data_router::OutputPort*>(
            router()->get_output_port(QStringLiteral("tuvi/pointer/") + below));
    }
    // Every value the port sends from now on.
    QVariantList* record(const QString& below) {
        auto* in = router()->add_input_port(QStringLiteral("rec/") + below);
        auto* list = &recorded[below];
        QObject::connect(in, &data_router::InputPort::data_changed,
                         [list](const QVariant&, const QVariant& v) { list->append(v); });
        router()->add_connection(QVariant(QStringLiteral("tuvi/pointer/") + below),
                                 QVariant(QStringLiteral("rec/") + below));
        list->clear(); // a connection re-sends the stored value
        return list;
    }
    void move(QPoint p) { QTest::mouseMove(window, p); }
    void end_frame() { shell.fixture->engine().flush_end_of_frame(); }

    Shell shell{{480, 800}};
    PointerIoPorts* module = nullptr;
    QWindow* window = nullptr;
    QMap<QString, QVariantList> recorded;
};

} // namespace

class TstPointerIoPorts : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void publishes_its_ports();
    void same_position_puts_nothing();
    void speed_then_zero_in_the_same_frame();
    void buttons_and_wheel_pulses();
    void captured_input_and_output_data();
    void captured_input_and_output();
    void captured_pointer_moves_by_relative_motion();
};

void TstPointerIoPorts::initTestCase() {
    pointer_io_ports::register_scenes();
}

void TstPointerIoPorts::publishes_its_ports() {
    World w;
    QVERIFY(w.module);
    const QStringList floats{QStringLiteral("pos/x"),   QStringLiteral("pos/y"),
                             QStringLiteral("pos/xy"),  QStringLiteral("speed/x"),
                             QStringLiteral("speed/y"), QStringLiteral("speed/xy")};
    for (const QString& p : floats) {
        QVERIFY2(w.out(p), qPrintable(p));
        QCOMPARE(platform::get_meta(w.out(p), QStringLiteral("data_type")).toString(),
                 QStringLiteral("float"));
        QCOMPARE(platform::get_meta(w.out(p), QStringLiteral("port_type")).toInt(),
                 p.startsWith(QLatin1String("pos")) ? PointerIoPorts::PORT_POS
                                                    : PointerIoPorts::PORT_SPEED);
    }
    for (const QString& node : {QStringLiteral("pos"), QStringLiteral("speed")})
        QVERIFY(
            !platform::get_meta(w.router()->get_output_port(QStringLiteral("tuvi/pointer/") + node),
                                QStringLiteral("icon32"))
                 .value<QImage>()
                 .isNull());
    for (int i = 1; i <= 16; ++i) {
        auto* b = w.out(QStringLiteral("buttons/%1").arg(i));
        QVERIFY(b);
        QCOMPARE(b->get_data(), QVariant(false));
        QCOMPARE(platform::get_meta(b, QStringLiteral("button_index")).toInt(), i);
        QCOMPARE(platform::get_meta(b, QStringLiteral("port_type")).toInt(),
                 PointerIoPorts::PORT_BUTTON);
        QVERIFY(!platform::get_meta(b, QStringLiteral("icon32")).value<QImage>().isNull());
    }
    QVERIFY(!w.out(QStringLiteral("buttons/17")));
    QCOMPARE(w.out(QStringLiteral("captured"))->get_data(), QVariant(false));
    QObject* in = w.router()->get_input_port(QStringLiteral("tuvi/pointer/captured"));
    QVERIFY(in);
    QCOMPARE(platform::get_meta(in, QStringLiteral("port_class")).toInt(),
             PointerIoPorts::PORT_CAPTURED);
    QCOMPARE(platform::get_meta(in, QStringLiteral("data_type")).toString(),
             QStringLiteral("bool"));

    platform::end(w.module);
    QVERIFY(!w.router()->get_output_port(QStringLiteral("tuvi/pointer")));
    QVERIFY(!w.router()->get_input_port(QStringLiteral("tuvi/pointer")));
    // The core's own port stays.
    QVERIFY(w.router()->get_input_port(QStringLiteral("tuvi/open(url)")));
}

void TstPointerIoPorts::same_position_puts_nothing() {
    World w;
    QVariantList* x = w.record(QStringLiteral("pos/x"));
    QVariantList* xy = w.record(QStringLiteral("pos/xy"));
    w.move({10, 20});
    w.end_frame();
    QCOMPARE(*x, QVariantList{10.0});
    QCOMPARE(*xy, QVariantList{QPointF(10, 20)});
    w.move({10, 20});
    w.module->mouse_motion({10, 20}, {});
    w.end_frame();
    QCOMPARE(x->size(), 1);
    QCOMPARE(xy->size(), 1);
    // Only y changed: x puts nothing.
    w.move({10, 25});
    QCOMPARE(x->size(), 1);
    QCOMPARE(xy->last(), QVariant(QPointF(10, 25)));
}

void TstPointerIoPorts::speed_then_zero_in_the_same_frame() {
    World w;
    QVariantList* sx = w.record(QStringLiteral("speed/x"));
    QVariantList* sxy = w.record(QStringLiteral("speed/xy"));
    w.module->mouse_motion({50, 50}, {3, 4});
    QCOMPARE(*sx, QVariantList{3.0});
    QCOMPARE(*sxy, QVariantList{QPointF(3, 4)});
    w.end_frame();
    QCOMPARE(*sx, (QVariantList{3.0, 0.0}));
    QCOMPARE(*sxy, (QVariantList{QPointF(3, 4), QPointF(0, 0)}));

    // Real motions: the speed is the step since the last one; two motions in a
    // frame give one reset.
    sx->clear();
    w.move({100, 100});
    w.move({107, 101});
    w.move({110, 101});
    QCOMPARE(sx->last(), QVariant(3.0));
    QCOMPARE(w.module->speed(), QPointF(3, 0));
    w.end_frame();
    QCOMPARE(sx->last(), QVariant(0.0));
    QCOMPARE(sx->count(QVariant(0.0)), 1);
    w.end_frame();
    QCOMPARE(sx->count(QVariant(0.0)), 1);
}

void TstPointerIoPorts::buttons_and_wheel_pulses() {
    World w;
    QVariantList* b2 = w.record(QStringLiteral("buttons/2"));
    QVariantList* b1 = w.record(QStringLiteral("buttons/1"));
    QTest::mousePress(w.window, Qt::RightButton, {}, {30, 30});
    QTest::mouseRelease(w.window, Qt::RightButton, {}, {30, 30});
    QCOMPARE(*b2, (QVariantList{true, false}));
    QVERIFY(b1->isEmpty());
    QTest::mousePress(w.window, Qt::LeftButton, {}, {30, 30});
    QCOMPARE(*b1, QVariantList{true});
    QTest::mouseRelease(w.window, Qt::LeftButton, {}, {30, 30});

    // Button 17 and unknown buttons change nothing.
    QVariantList* b16 = w.record(QStringLiteral("buttons/16"));
    w.module->mouse_button(17, true);
    w.module->mouse_button(0, true);
    w.module->mouse_button(-3, true);
    QVERIFY(b16->isEmpty());
    QCOMPARE(platform::button_number(Qt::ExtraButton9), 16);
    QCOMPARE(platform::button_number(Qt::ExtraButton10), 0);

    // A wheel step is a short pulse of button 4 (up) or 5 (down).
    QVariantList* up = w.record(QStringLiteral("buttons/4"));
    QVariantList* down = w.record(QStringLiteral("buttons/5"));
    QWheelEvent wheel({20, 20}, w.window->mapToGlobal(QPointF(20, 20)), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.window, &wheel);
    QCOMPARE(*down, (QVariantList{true, false}));
    QVERIFY(up->isEmpty());
}

void TstPointerIoPorts::captured_input_and_output_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("captured");
    QTest::newRow("1 captures") << QVariant(1) << true;
    QTest::newRow("true captures") << QVariant(true) << true;
    QTest::newRow("null releases") << QVariant() << false;
    QTest::newRow("false releases") << QVariant(false) << false;
    QTest::newRow("0 releases") << QVariant(0) << false;
}

void TstPointerIoPorts::captured_input_and_output() {
    QFETCH(QVariant, value);
    QFETCH(bool, captured);
    World w;
    auto* in = qobject_cast<data_router::InputPort*>(
        w.router()->get_input_port(QStringLiteral("tuvi/pointer/captured")));
    QVariantList* out = w.record(QStringLiteral("captured"));
    // From the other state to the one the value asks for.
    in->put_data(!captured);
    QCOMPARE(w.module->captured(), !captured);
    in->put_data(value);
    QCOMPARE(w.module->captured(), captured);
    // Put at every change only (the state starts released).
    QCOMPARE(*out, captured ? QVariantList{true} : (QVariantList{true, false}));
    QCOMPARE(w.out(QStringLiteral("captured"))->access_data(), QVariant(captured));
    QCOMPARE(QWidget::mouseGrabber(), captured ? static_cast<QWidget*>(w.shell.view) : nullptr);
}

void TstPointerIoPorts::captured_pointer_moves_by_relative_motion() {
    World w;
    w.move({100, 100});
    w.end_frame();
    w.module->set_captured(true);
    const QPoint hold = w.module->hold_point().toPoint();
    QCOMPARE(hold, QPoint(240, 400));
    QVariantList* sx = w.record(QStringLiteral("speed/x"));
    QVariantList* x = w.record(QStringLiteral("pos/x"));
    // The pointer is held in the middle: a motion from there is the user's step.
    w.move(hold + QPoint(5, 0));
    QCOMPARE(*sx, QVariantList{5.0});
    QCOMPARE(*x, QVariantList{105.0});
    // The return to the middle is not a motion of the user's.
    w.move(hold);
    QCOMPARE(x->size(), 1);
    w.end_frame();
    QCOMPARE(sx->last(), QVariant(0.0));
    // Speeds keep coming at the edge; the position stays inside the view.
    for (int i = 0; i < 5; ++i) {
        w.move(hold);
        w.move(hold + QPoint(-60, 0));
    }
    QCOMPARE(sx->last(), QVariant(-60.0));
    QCOMPARE(w.module->position().x(), 0.0);
    w.module->set_captured(false);
    QVERIFY(!QWidget::mouseGrabber());
}

TUVI_TEST_MAIN_ON_SCREEN(TstPointerIoPorts, 480, 800)
#include "tst_pointer_io_ports.moc"
