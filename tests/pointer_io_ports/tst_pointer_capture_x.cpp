#include "pointer_io_ports/pointer_io_ports.h"
#include "pointer_io_ports/pointer_module.h"
#include "tuvi/tst_canvas_support.h"

#include <QCursor>
#include <QTest>

using namespace tuvi_test;
using pointer_io_ports::PointerIoPorts;

// On a real X server: a captured pointer is held in the middle of the view and
// still reports the user's motion as speed.
class TstPointerCaptureX : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void captured_pointer_is_held_and_moves_by_steps();
};

void TstPointerCaptureX::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (qEnvironmentVariableIntValue("TUVI_TEST_REQUIRE_X") == 1)
            QFAIL("needs the xcb platform");
        QSKIP("needs an X server (the tst_pointer_capture_x test)");
    }
    pointer_io_ports::register_scenes();
}

void TstPointerCaptureX::captured_pointer_is_held_and_moves_by_steps() {
    Shell shell({480, 800});
    QVERIFY(QTest::qWaitForWindowExposed(shell.view));
    auto* module = qobject_cast<PointerIoPorts*>(
        shell.core()->spawn_module(QStringLiteral("pointer_io_ports")));
    QVERIFY(module);
    auto* r = shell.fixture->router();
    auto* speed = r->add_input_port(QStringLiteral("rec/speed_x"));
    QVariantList speeds;
    connect(speed, &data_router::InputPort::data_changed, this,
            [&speeds](const QVariant&, const QVariant& v) { speeds.append(v); });
    r->add_connection(QVariant(QStringLiteral("tuvi/pointer/speed/x")),
                      QVariant(QStringLiteral("rec/speed_x")));

    const QPoint start = shell.view->mapToGlobal(QPoint(100, 100));
    QCursor::setPos(start);
    QTRY_COMPARE(module->position(), QPointF(100, 100));

    module->set_captured(true);
    const QPoint hold = shell.view->mapToGlobal(module->hold_point().toPoint());
    QTRY_COMPARE(QCursor::pos(), hold);
    QCOMPARE(QWidget::mouseGrabber(), static_cast<QWidget*>(shell.view));
    speeds.clear();

    // The user moves 7 pixels right: a step of 7 from where the pointer was, and
    // the pointer goes back to the middle.
    QCursor::setPos(hold + QPoint(7, 0));
    QTRY_VERIFY(speeds.contains(QVariant(7.0)));
    QTRY_COMPARE(QCursor::pos(), hold);
    QCOMPARE(module->position(), QPointF(107, 100));
    QVERIFY(!speeds.contains(QVariant(-7.0))); // the way back is not a motion
    shell.fixture->engine().flush_end_of_frame();
    QCOMPARE(speeds.last(), QVariant(0.0));

    module->set_captured(false);
    QVERIFY(!QWidget::mouseGrabber());
    QCursor::setPos(shell.view->mapToGlobal(QPoint(50, 60)));
    QTRY_COMPARE(module->position(), QPointF(50, 60));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TstPointerCaptureX tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_pointer_capture_x.moc"
