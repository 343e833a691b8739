// The gesture recogniser over recorded touch sequences, written as scripts:
//   "d0 100,100 @0"  finger 0 down at (100,100) at 0 s
//   "m0 120,100 @.1" finger 0 moves      "u0 120,100 @.2" finger 0 lifts
//   "t @.6"          the timer fires     "c"              cancel
// and the actions they give (see GestureAction::text), space separated.
#include "orvel_vnc/touch_gestures.h"

#include <QtTest>

using orvel_vnc::GestureActions;
using orvel_vnc::TouchGestures;
using Mode = TouchGestures::Mode;

namespace {
QString run(TouchGestures& g, const QString& script) {
    QStringList out;
    for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = step.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QChar op = f[0][0];
        const int id = f[0].mid(1).toInt();
        QPointF pos;
        double t = 0;
        for (const QString& part : f.mid(1)) {
            if (part.startsWith(QLatin1Char('@'))) {
                t = part.mid(1).toDouble();
            } else {
                const QStringList xy = part.split(QLatin1Char(','));
                pos = QPointF(xy[0].toDouble(), xy[1].toDouble());
            }
        }
        GestureActions a;
        if (op == QLatin1Char('d'))
            a = g.down(id, pos, t);
        else if (op == QLatin1Char('m'))
            a = g.move(id, pos, t);
        else if (op == QLatin1Char('u'))
            a = g.up(id, pos, t);
        else if (op == QLatin1Char('t'))
            a = g.tick(t);
        else if (op == QLatin1Char('c'))
            a = g.cancel();
        for (const auto& x : a)
            out << x.text();
    }
    return out.join(QLatin1Char(' '));
}
QString run(TouchGestures& g, const char* script) {
    return run(g, QString::fromUtf8(script));
}
} // namespace

class TstTouchGestures : public QObject {
    Q_OBJECT
  private slots:
    void sequences_data();
    void sequences();
    void deadlines();
    void pan_region();
    void touchpad_speed();
};

void TstTouchGestures::sequences_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    const int D = int(Mode::Direct), T = int(Mode::Touchpad);

    // Direct.
    QTest::newRow("tap: left click where the finger went down")
        << D << "d0 100,100 @0; u0 103,101 @.1"
        << "M100,100 P1 R1";
    QTest::newRow("nothing before a gesture is decided")
        << D << "d0 100,100 @0; m0 105,104 @.05; t @.2; c"
        << "";
    QTest::newRow("two quick single taps are two clicks, not a right click")
        << D << "d0 100,100 @0; u0 100,100 @.05; d1 140,100 @.1; u1 140,100 @.15"
        << "M100,100 P1 R1 M140,100 P1 R1";
    QTest::newRow("long press: right click") << D << "d0 50,60 @0; t @.5; u0 50,60 @.7"
                                             << "M50,60 P3 R3";
    QTest::newRow("a trembling long press is a long press")
        << D << "d0 50,60 @0; m0 55,57 @.1; m0 47,63 @.3; m0 53,58 @.45; t @.5; u0 52,61 @.8"
        << "M50,60 P3 R3";
    QTest::newRow("long press with a late timer: decided at the lift")
        << D << "d0 50,60 @0; u0 50,60 @.9"
        << "M50,60 P3 R3";
    QTest::newRow("long press then drag: the left button held")
        << D << "d0 50,60 @0; t @.5; m0 80,60 @.6; m0 90,70 @.7; u0 90,70 @.8"
        << "M50,60 P1 M80,60 M90,70 R1";
    QTest::newRow("drag: the pointer follows, no button")
        << D << "d0 10,10 @0; m0 30,10 @.1; m0 40,20 @.2; u0 40,20 @.3"
        << "M30,10 M40,20";
    QTest::newRow("two-finger tap: right click between the fingers")
        << D << "d0 100,100 @0; d1 140,100 @.03; u0 100,100 @.1; u1 140,100 @.12"
        << "M120,100 P3 R3";
    QTest::newRow("three-finger tap: middle click")
        << D
        << "d0 100,100 @0; d1 140,100 @.02; d2 180,100 @.04; u2 180,100 @.1; "
           "u1 140,100 @.1; u0 100,100 @.11"
        << "M120,100 P2 R2";
    QTest::newRow("two-finger drag down: wheel up, a click per 20 px")
        << D
        << "d0 100,100 @0; d1 140,100 @0; m0 100,130 @.1; m1 140,130 @.1; "
           "m0 100,150 @.2; m1 140,150 @.2; u0 100,150 @.3; u1 140,150 @.3"
        << "W4 W4";
    QTest::newRow("a drag that reverses gives 4 then 5 at once")
        << D
        << "d0 100,100 @0; d1 140,100 @0; m0 100,130 @.1; m1 140,130 @.1; "
           "m0 100,110 @.2; m1 140,110 @.2; u0 100,110 @.3; u1 140,110 @.3"
        << "W4 W5";
    QTest::newRow("sideways: 6 and 7")
        << D
        << "d0 100,100 @0; d1 100,140 @0; m0 125,100 @.1; m1 125,140 @.1; "
           "m0 80,100 @.2; m1 80,140 @.2; u0 80,100 @.3; u1 80,140 @.3"
        << "W6 W7 W7";
    QTest::newRow("a pinch zooms and gives no wheel clicks")
        << D
        << "d0 100,100 @0; d1 140,100 @0; m1 170,100 @.1; m1 220,100 @.2; "
           "m0 90,130 @.3; u0 90,130 @.4; u1 220,100 @.4"
        << "Z1.75 Z1.71 Z1.11";
    QTest::newRow("a pinch with both fingers moving")
        << D
        << "d0 100,100 @0; d1 200,100 @0; m0 80,100 @.1; m1 220,100 @.1; u0 80,100 @.2; "
           "u1 220,100 @.2"
        << "Z1.2 Z1.17";
    QTest::newRow("a slow two-finger hold is no tap")
        << D << "d0 100,100 @0; d1 140,100 @0; u0 100,100 @.7; u1 140,100 @.7"
        << "";
    QTest::newRow("one finger left of a pair does not drag the pointer")
        << D << "d0 100,100 @0; d1 140,100 @0; u1 140,100 @.1; m0 160,100 @.2; u0 160,100 @.3"
        << "";
    QTest::newRow("cancel mid-drag releases the button")
        << D << "d0 50,60 @0; t @.5; m0 80,60 @.6; c; u0 80,60 @.8"
        << "M50,60 P1 M80,60 R1";

    // Touchpad.
    QTest::newRow("pad: moves are relative")
        << T << "d0 100,100 @0; m0 110,100 @.1; m0 115,104 @.2; u0 115,104 @.3"
        << "D10,0 D5,4";
    QTest::newRow("pad: a tap clicks once no second tap can follow")
        << T << "d0 100,100 @0; u0 100,100 @.1; t @.35"
        << "P1 R1";
    QTest::newRow("pad: the click waits for the double-tap time")
        << T << "d0 100,100 @0; u0 100,100 @.1; t @.2"
        << "";
    QTest::newRow("pad: double tap")
        << T << "d0 100,100 @0; u0 100,100 @.1; d0 102,100 @.2; u0 102,100 @.25"
        << "P1 R1 P1 R1";
    QTest::newRow("pad: tap and a half drags")
        << T
        << "d0 100,100 @0; u0 100,100 @.1; d0 100,100 @.2; m0 120,100 @.3; "
           "m0 130,100 @.4; u0 130,100 @.5"
        << "P1 D20,0 D10,0 R1";
    QTest::newRow("pad: two-finger tap: right click")
        << T << "d0 100,100 @0; d1 140,100 @0; u0 100,100 @.1; u1 140,100 @.1"
        << "P3 R3";
    QTest::newRow("pad: three-finger tap: middle click")
        << T
        << "d0 100,100 @0; d1 140,100 @0; d2 180,100 @0; u0 100,100 @.1; "
           "u1 140,100 @.1; u2 180,100 @.1"
        << "P2 R2";
    QTest::newRow("pad: two-finger drag: wheel")
        << T
        << "d0 100,100 @0; d1 140,100 @0; m0 100,80 @.1; m1 140,80 @.1; m0 100,60 @.2; "
           "m1 140,60 @.2; u0 100,60 @.3; u1 140,60 @.3"
        << "W5 W5";
    QTest::newRow("pad: a long press does not click")
        << T << "d0 100,100 @0; u0 100,100 @.8; t @1.2"
        << "";
    QTest::newRow("pad: cancel drops the owed click")
        << T << "d0 100,100 @0; u0 100,100 @.1; c; t @.5"
        << "";
}

void TstTouchGestures::sequences() {
    QFETCH(int, mode);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    TouchGestures g{Mode(mode)};
    QCOMPARE(run(g, script), expected);
    QVERIFY(g.idle() || g.state() == TouchGestures::State::TapWait);
}

void TstTouchGestures::deadlines() {
    TouchGestures g{Mode::Direct};
    QVERIFY(!g.deadline());
    g.down(0, {10, 10}, 1.0);
    QCOMPARE(*g.deadline(), 1.5);
    g.move(0, {30, 10}, 1.1); // a drag: no long press to come
    QVERIFY(!g.deadline());
    g.up(0, {30, 10}, 1.2);

    TouchGestures pad{Mode::Touchpad};
    pad.down(0, {10, 10}, 2.0);
    QVERIFY(!pad.deadline());
    pad.up(0, {10, 10}, 2.1);
    QCOMPARE(*pad.deadline(), 2.35);
    // A mode switch forgets the waiting tap.
    QVERIFY(pad.set_mode(Mode::Direct).empty());
    QVERIFY(pad.idle() && !pad.deadline());
}

void TstTouchGestures::pan_region() {
    TouchGestures g{Mode::Direct};
    g.set_pan_region(QRectF(48, 48, 400, 300));
    // Starting in the edge band: the view pans, the pointer stays.
    QCOMPARE(run(g, "d0 20,100 @0; m0 40,100 @.1; m0 45,90 @.2; u0 45,90 @.3"),
             QStringLiteral("V20,0 V5,-10"));
    // Inside: the pointer.
    QCOMPARE(run(g, "d0 100,100 @1; m0 120,100 @1.1; u0 120,100 @1.2"), QStringLiteral("M120,100"));
    // A tap in the band still clicks.
    QCOMPARE(run(g, "d0 20,100 @2; u0 20,100 @2.1"), QStringLiteral("M20,100 P1 R1"));
}

void TstTouchGestures::touchpad_speed() {
    TouchGestures g{Mode::Touchpad};
    TouchGestures::Config c;
    c.pointer_speed = 2.0;
    c.acceleration = 1.0;
    g.set_config(c);
    // 10 px in 0.1 s is 100 px/s: gain 2 * (1 + 0.1); 100 px in 0.1 s: 2 * (1 + 1).
    QCOMPARE(run(g, "d0 0,0 @0; m0 10,0 @.1; m0 110,0 @.2; u0 110,0 @.3"),
             QStringLiteral("D22,0 D400,0"));
    c.wheel_speed = 2.0; // a click per 10 px
    g.set_config(c);
    QCOMPARE(run(g, "d0 0,0 @1; d1 40,0 @1; m0 0,30 @1.1; m1 40,30 @1.1; u0 0,30 @1.2; "
                    "u1 40,30 @1.2"),
             QStringLiteral("W4 W4 W4"));
}

QTEST_GUILESS_MAIN(TstTouchGestures)
#include "tst_touch_gestures.moc"
