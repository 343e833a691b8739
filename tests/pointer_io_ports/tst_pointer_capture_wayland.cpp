#include "pointer_io_ports/pointer_io_ports.h"
#include "pointer_io_ports/pointer_module.h"
#include "tuvi/tst_canvas_support.h"

#include <QRegularExpression>
#include <QTest>

using namespace tuvi_test;
using pointer_io_ports::PointerIoPorts;

// On a Wayland compositor, where a client cannot move the pointer: a captured
// pointer is hidden but not held, moves by its own steps, and the log says once
// that capture is not available.
class TstPointerCaptureWayland : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void captured_pointer_moves_by_its_own_steps();
};

void TstPointerCaptureWayland::initTestCase() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        if (qEnvironmentVariableIntValue("TUVI_TEST_REQUIRE_WAYLAND") == 1)
            QFAIL("needs the wayland platform");
        QSKIP("needs a Wayland compositor (the tst_pointer_capture_wayland test)");
    }
    pointer_io_ports::register_scenes();
}

void TstPointerCaptureWayland::captured_pointer_moves_by_its_own_steps() {
    Shell shell({480, 800});
    QVERIFY(QTest::qWaitForWindowExposed(shell.view));
    QWindow* window = shell.view->windowHandle();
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

    QTest::mouseMove(window, QPoint(100, 100));
    QTRY_COMPARE(module->position(), QPointF(100, 100));

    QTest::ignoreMessage(QtWarningMsg, "Pointer capture is not available on Wayland: the pointer "
                                       "is hidden over the window but not held there");
    module->set_captured(true);
    QCOMPARE(QWidget::mouseGrabber(), static_cast<QWidget*>(shell.view));
    speeds.clear();

    // Steps are measured from where the pointer was, not from the middle it
    // cannot be put back in.
    QTest::mouseMove(window, QPoint(107, 100));
    QTRY_COMPARE(module->position(), QPointF(107, 100));
    QCOMPARE(speeds, QVariantList{7.0});
    QTest::mouseMove(window, QPoint(104, 100));
    QTRY_COMPARE(module->position(), QPointF(104, 100));
    QCOMPARE(speeds.last(), QVariant(-3.0));
    shell.fixture->engine().flush_end_of_frame();
    QCOMPARE(speeds.last(), QVariant(0.0));

    // Released and captured again: the log has said it already.
    module->set_captured(false);
    QVERIFY(!QWidget::mouseGrabber());
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Pointer capture")));
    module->set_captured(true);
    QTest::mouseMove(window, QPoint(110, 90));
    QTRY_COMPARE(module->position(), QPointF(110, 90));
    module->set_captured(false);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TstPointerCaptureWayland tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_pointer_capture_wayland.moc"
