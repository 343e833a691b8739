#include "oru_widgets/controls/control_math.h"
#include "oru_widgets/controls/touch_hold.h"

#include <QTest>
#include <cmath>

using oru_widgets::AxisLock;
using oru_widgets::ControlScale;

Q_DECLARE_METATYPE(AxisLock)

class TestControlMath : public QObject {
    Q_OBJECT
  private slots:
    void scale_values_data();
    void scale_values();
    void scale_round_trips();
    void endless_wraps_data();
    void endless_wraps();
    void turns();
    void axis_lock_data();
    void axis_lock();
    void touch_hold_rules();
};

void TestControlMath::scale_values_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<bool>("log");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("value");
    QTest::newRow("linear middle") << 0.0 << 10.0 << false << 0 << 0.5 << 5.0;
    QTest::newRow("linear below clamps") << 0.0 << 10.0 << false << 0 << -0.5 << 0.0;
    QTest::newRow("linear above clamps") << 0.0 << 10.0 << false << 0 << 7.0 << 10.0;
    QTest::newRow("reversed range") << 1.0 << -1.0 << false << 0 << 0.25 << 0.5;
    QTest::newRow("log bottom end") << 20.0 << 20000.0 << true << 0 << 0.0 << 20.0;
    QTest::newRow("log top end") << 20.0 << 20000.0 << true << 0 << 1.0 << 20000.0;
    QTest::newRow("log middle: geometric mean")
        << 20.0 << 20000.0 << true << 0 << 0.5 << std::sqrt(20.0 * 20000.0);
    QTest::newRow("log a third: a decade") << 1.0 << 1000.0 << true << 0 << 1.0 / 3 << 10.0;
    QTest::newRow("log of negatives") << -1.0 << -100.0 << true << 0 << 0.5 << -10.0;
    QTest::newRow("log across zero falls back to linear")
        << -1.0 << 1.0 << true << 0 << 0.75 << 0.5;
    QTest::newRow("log from zero falls back to linear") << 0.0 << 100.0 << true << 0 << 0.5 << 50.0;
    QTest::newRow("steps snap down") << 0.0 << 8.0 << false << 4 << 0.37 << 2.0;
    QTest::newRow("steps snap up") << 0.0 << 8.0 << false << 4 << 0.38 << 4.0;
    QTest::newRow("one step: the ends only") << 0.0 << 1.0 << false << 1 << 0.49 << 0.0;
    QTest::newRow("log in steps") << 1.0 << 1000.0 << true << 3 << 0.4 << 10.0;
    QTest::newRow("NaN fraction: the minimum") << 0.0 << 1.0 << false << 0 << std::nan("") << 0.0;
}

void TestControlMath::scale_values() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(bool, log);
    QFETCH(int, steps);
    QFETCH(double, fraction);
    QFETCH(double, value);
    const ControlScale s{min, max, log, steps};
    QVERIFY2(std::abs(s.value_at(fraction) - value) < 1e-9 * std::max(1.0, std::abs(value)),
             qPrintable(QString::number(s.value_at(fraction), 'g', 17)));
}

void TestControlMath::scale_round_trips() {
    for (const ControlScale s : {ControlScale{0, 1, false, 0}, ControlScale{20, 20000, true, 0},
                                 ControlScale{-5, 5, false, 10}}) {
        for (double f = 0; f <= 1.0; f += 0.125) {
            const double v = s.value_at(f);
            QVERIFY(std::abs(s.value_at(s.fraction_of(v)) - v) < 1e-9 * std::max(1.0, std::abs(v)));
        }
        // Values outside the range are clamped to its ends.
        QCOMPARE(s.snap(s.max + 1e6), s.max);
        QCOMPARE(s.snap(-1e9), s.min);
    }
}

void TestControlMath::endless_wraps_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("delta");
    QTest::addColumn<double>("end");
    QTest::newRow("within") << 0.2 << 0.3 << 0.5;
    QTest::newRow("past the top") << 0.9 << 0.25 << 0.15;
    QTest::newRow("below the bottom") << 0.1 << -0.25 << 0.85;
    QTest::newRow("a full turn comes back") << 0.4 << 1.0 << 0.4;
    QTest::newRow("several turns back") << 0.4 << -3.0 << 0.4;
    QTest::newRow("exactly to the top wraps to 0") << 0.75 << 0.25 << 0.0;
}

void TestControlMath::endless_wraps() {
    QFETCH(double, start);
    QFETCH(double, delta);
    QFETCH(double, end);
    const double got = oru_widgets::wrap_fraction(start, delta);
    QVERIFY2(std::abs(got - end) < 1e-9, qPrintable(QString::number(got)));
    QVERIFY(got >= 0 && got < 1);
}

void TestControlMath::turns() {
    using oru_widgets::turn_delta;
    using oru_widgets::turn_of;
    const QPointF c(50, 50);
    QCOMPARE(turn_of(c, {50, 90}), 0.0);                     // straight down
    QCOMPARE(turn_of(c, {10, 50}), 0.25);                    // left: a quarter clockwise
    QCOMPARE(turn_of(c, {50, 10}), 0.5);                     // up
    QCOMPARE(turn_of(c, {90, 50}), 0.75);                    // right
    QVERIFY(std::abs(turn_delta(0.95, 0.05) - 0.1) < 1e-12); // across 0, forwards
    QVERIFY(std::abs(turn_delta(0.05, 0.95) + 0.1) < 1e-12); // and backwards
}

void TestControlMath::axis_lock_data() {
    QTest::addColumn<AxisLock>("lock");
    QTest::addColumn<QList<QPointF>>("path");
    QTest::addColumn<QPointF>("end");
    const QPointF s(100, 100);
    QTest::newRow("free") << AxisLock::None << QList<QPointF>{{130, 70}} << QPointF(130, 70);
    QTest::newRow("x only") << AxisLock::X << QList<QPointF>{{130, 70}} << QPointF(130, 100);
    QTest::newRow("y only") << AxisLock::Y << QList<QPointF>{{130, 70}} << QPointF(100, 70);
    QTest::newRow("auto: still below the threshold")
        << AxisLock::Auto << QList<QPointF>{{103, 104}} << s;
    QTest::newRow("auto keeps the first axis it saw")
        << AxisLock::Auto << QList<QPointF>{{112, 103}, {115, 160}} << QPointF(115, 100);
    QTest::newRow("auto vertical")
        << AxisLock::Auto << QList<QPointF>{{101, 80}, {150, 60}} << QPointF(100, 60);
}

void TestControlMath::axis_lock() {
    QFETCH(AxisLock, lock);
    QFETCH(QList<QPointF>, path);
    QFETCH(QPointF, end);
    AxisLock chosen = AxisLock::None;
    QPointF got;
    for (const QPointF& p : path)
        got = oru_widgets::locked_point({100, 100}, p, lock, &chosen, 8);
    QCOMPARE(got, end);
}

void TestControlMath::touch_hold_rules() {
    oru_widgets::TouchHold h;
    QHash<QString, QVariant> back;
    QVERIFY(h.feedback(u"v"_qs, 1)); // free: applies now
    QVERIFY(h.press(2));
    QVERIFY(!h.press(0)); // a second finger does not take it
    QVERIFY(!h.release(0, &back));
    QVERIFY(!h.feedback(u"v"_qs, 2));
    QVERIFY(!h.feedback(u"v"_qs, 3));
    QVERIFY(!h.feedback(u"w"_qs, 9));
    QVERIFY(h.release(2, &back));
    QCOMPARE(back.value(u"v"_qs), QVariant(3)); // the newest of each channel
    QCOMPARE(back.value(u"w"_qs), QVariant(9));
    QVERIFY(!h.held());
    // What waited for one touch does not come back after the next.
    QVERIFY(h.press(0));
    QVERIFY(h.release(0, &back));
    QVERIFY(back.isEmpty());
}

QTEST_GUILESS_MAIN(TestControlMath)
#include "tst_control_math.moc"
