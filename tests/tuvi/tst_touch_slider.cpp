// A tap on a slider's track moves the slider there; a press on the handle drags it.
#include "tuvi/lib/canvas_style.h"
#include "tuvi/lib/touch_slider.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

class TstTouchSlider : public QObject {
    Q_OBJECT
  private slots:
    void tap_on_the_track_data();
    void tap_on_the_track();
    void press_on_the_handle_drags_without_a_jump();
};

void TstTouchSlider::tap_on_the_track_data() {
    QTest::addColumn<bool>("themed");
    QTest::addColumn<double>("share"); // of the way along the track
    QTest::addColumn<int>("expected");
    for (bool themed : {false, true}) {
        const char* look = themed ? "themed" : "plain";
        QTest::addRow("%s, near the start", look) << themed << 0.1 << 10;
        QTest::addRow("%s, middle", look) << themed << 0.5 << 50;
        QTest::addRow("%s, near the end", look) << themed << 0.9 << 90;
        QTest::addRow("%s, past the end", look) << themed << 1.0 << 100;
    }
}

void TstTouchSlider::tap_on_the_track() {
    QFETCH(bool, themed);
    QFETCH(double, share);
    QFETCH(int, expected);
    QWidget holder;
    tuvi::TouchSlider slider(Qt::Horizontal, &holder);
    slider.setRange(0, 100);
    slider.setValue(expected > 50 ? 0 : 100); // far from the spot
    slider.setGeometry(0, 0, 428, 40);
    if (themed)
        tuvi::canvas_style::apply(&holder);
    holder.resize(428, 40);
    holder.show();
    QSignalSpy moved(&slider, &QSlider::valueChanged);
    // The handle's middle travels from half a handle in to half a handle before the end.
    const QPoint at(int(14 + share * (428 - 28)), 20);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, at);
    QVERIFY2(qAbs(slider.value() - expected) <= 4,
             qPrintable(QStringLiteral("value %1").arg(slider.value())));
    QVERIFY(!moved.isEmpty());
}

void TstTouchSlider::press_on_the_handle_drags_without_a_jump() {
    tuvi::TouchSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.setValue(50);
    slider.resize(428, 40);
    slider.show();
    const QPoint handle(428 / 2, 20);
    QTest::mousePress(&slider, Qt::LeftButton, {}, handle + QPoint(3, 0));
    QVERIFY(qAbs(slider.value() - 50) <= 1);
    QVERIFY(slider.isSliderDown());
    QMouseEvent move(QEvent::MouseMove, QPointF(handle + QPoint(103, 0)), QPointF(), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &move);
    QVERIFY2(slider.value() > 70, qPrintable(QString::number(slider.value())));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, handle + QPoint(103, 0));
    QVERIFY(!slider.isSliderDown());
}

QTEST_MAIN(TstTouchSlider)
#include "tst_touch_slider.moc"
