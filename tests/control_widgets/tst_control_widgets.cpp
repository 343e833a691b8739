#include "control_fixture.h"

#include "oru_widgets/controls/fader_widget.h"
#include "oru_widgets/controls/settings_form.h"

#include <QLineEdit>
#include <QTest>
#include <cmath>

using control_test::Control;
using oru_widgets::FaderWidget;
using tuvi_test::drag;
using tuvi_test::touch;

Q_DECLARE_METATYPE(QList<QPointF>)

namespace {

// A fader of 96 x 320: its track runs from y 306 (bottom) to y 36 (top).
constexpr double TOP = 36, BOTTOM = 306;
double y_at(double fraction) {
    return BOTTOM - fraction * (BOTTOM - TOP);
}

bool near(const QVariantList& got, const QVariantList& want) {
    if (got.size() != want.size())
        return false;
    for (qsizetype i = 0; i < got.size(); ++i) {
        const double a = got[i].toDouble(), b = want[i].toDouble();
        if (std::abs(a - b) > 1e-6 * std::max(1.0, std::abs(b)))
            return false;
    }
    return true;
}

QString text(const QVariantList& l) {
    QStringList out;
    for (const QVariant& v : l)
        out << v.toString();
    return out.join(u", "_qs);
}

} // namespace

class TestControlWidgets : public QObject {
    Q_OBJECT
  private slots:
    void init() { mWorld = std::make_unique<tuvi_test::CoreFixture>(); }
    void cleanup() { mWorld.reset(); }
    void fader_touch_sequences_data();
    void fader_touch_sequences();
    void touch_belongs_to_the_control_it_began_on();
    void feedback_waits_while_touched();
    void fader_settings_saved_and_restored();
    void settings_screen_edits_settings();
    void a_control_that_goes_while_held_lets_go();

  private:
    std::unique_ptr<tuvi_test::CoreFixture> mWorld;
};

void TestControlWidgets::fader_touch_sequences_data() {
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QList<QPointF>>("points"); // press at the first, drag through the rest
    QTest::addColumn<QVariantList>("values");
    const double x = 48;
    QTest::newRow("linear: the value follows the finger, clamped at the ends")
        << QVariantMap{} << QList<QPointF>{{x, y_at(0.5)}, {x, y_at(0.75)}, {x, 0}, {x, 400}}
        << QVariantList{0.5, 0.75, 1.0, 0.0};
    QTest::newRow("range") << QVariantMap{{u"min"_qs, -10}, {u"max"_qs, 10}}
                           << QList<QPointF>{{x, y_at(0.25)}, {x, y_at(1)}}
                           << QVariantList{-5.0, 10.0};
    QTest::newRow("logarithmic ends and middle")
        << QVariantMap{{u"min"_qs, 20}, {u"max"_qs, 20000}, {u"scale"_qs, u"logarithmic"_qs}}
        << QList<QPointF>{{x, y_at(1)}, {x, y_at(0.5)}, {x, y_at(0)}}
        << QVariantList{20000.0, std::sqrt(20.0 * 20000.0), 20.0};
    QTest::newRow("steps: moves within a step put nothing")
        << QVariantMap{{u"min"_qs, 0}, {u"max"_qs, 8}, {u"steps"_qs, 4}}
        << QList<QPointF>{{x, y_at(0.3)}, {x, y_at(0.32)}, {x, y_at(0.4)}, {x, y_at(0.6)}}
        << QVariantList{2.0, 4.0};
    QTest::newRow("horizontal: left is the minimum")
        << QVariantMap{{u"orientation"_qs, u"horizontal"_qs}}
        << QList<QPointF>{{14 + 0.25 * 68, 60}, {82, 60}} << QVariantList{0.25, 1.0};
}

void TestControlWidgets::fader_touch_sequences() {
    QFETCH(QVariantMap, settings);
    QFETCH(QList<QPointF>, points);
    QFETCH(QVariantList, values);
    Control<FaderWidget> f(u"w"_qs, QSize(96, 320));
    f.widget->set_settings(settings);
    f.feed(touch(0, points[0], true));
    for (qsizetype i = 1; i < points.size(); ++i)
        f.feed(drag(0, points[i]));
    f.feed(touch(0, points.last(), false));
    QVERIFY2(near(f.put[u"value"_qs], values), qPrintable(text(f.put[u"value"_qs])));
    QCOMPARE(f.put[u"touched"_qs], (QVariantList{1, 0}));
}

void TestControlWidgets::touch_belongs_to_the_control_it_began_on() {
    // Two faders side by side, each fed in its own coordinates as a panel's
    // frames do: finger 0 presses A and slides over onto B.
    Control<FaderWidget> a(u"a"_qs, QSize(96, 320));
    Control<FaderWidget> b(u"b"_qs, QSize(96, 320));
    a.feed(touch(0, {48, y_at(0.5)}, true));
    b.feed(touch(0, {48 - 96, y_at(0.5)}, true)); // outside B: B does not take it
    a.feed(drag(0, {48 + 96, y_at(0.75)}));
    b.feed(drag(0, {48, y_at(0.75)}));
    QCOMPARE(a.put[u"value"_qs], (QVariantList{0.5, 0.75}));
    QVERIFY(b.put[u"value"_qs].isEmpty());
    // A second finger on A changes nothing while the first holds it; on B it
    // works B alone.
    a.feed(touch(1, {48, y_at(0.1)}, true));
    a.feed(drag(1, {48, y_at(0.2)}));
    b.feed(touch(1, {48, y_at(0.25)}, true));
    QCOMPARE(a.put[u"value"_qs], (QVariantList{0.5, 0.75}));
    QCOMPARE(b.put[u"value"_qs], (QVariantList{0.25}));
    // Lifting finger 1 off A (which it never held) does not release A.
    a.feed(touch(1, {48, y_at(0.2)}, false));
    QVERIFY(a.widget->touched());
    a.feed(touch(0, {0, 0}, false));
    b.feed(touch(1, {48, y_at(0.25)}, false));
    QCOMPARE(a.put[u"touched"_qs], (QVariantList{1, 0}));
    QCOMPARE(b.put[u"touched"_qs], (QVariantList{1, 0}));
    // A mouse press is a finger of its own.
    a.feed(tuvi_test::button(1, {48, y_at(1)}, true));
    QCOMPARE(a.put[u"value"_qs].last(), QVariant(1.0));
    a.feed(tuvi_test::button(1, {48, y_at(1)}, false));
    QVERIFY(!a.widget->touched());
}

void TestControlWidgets::feedback_waits_while_touched() {
    Control<FaderWidget> f(u"w"_qs, QSize(96, 320));
    // Not touched: shown at once and not put out again (no echo to the peer).
    f.feedback(u"value"_qs, 0.25);
    QCOMPARE(f.widget->value(u"value"_qs), QVariant(0.25));
    QVERIFY(f.put[u"value"_qs].isEmpty());
    f.feed(touch(0, {48, y_at(0.5)}, true));
    f.feedback(u"value"_qs, 0.9);
    f.feedback(u"value"_qs, 0.8);
    QCOMPARE(f.widget->value(u"value"_qs), QVariant(0.5)); // the finger's value stays
    f.feed(drag(0, {48, y_at(0.6)}));
    QCOMPARE(f.widget->value(u"value"_qs), QVariant(0.6));
    f.feed(touch(0, {48, y_at(0.6)}, false));
    // On release the newest value that came is shown.
    QCOMPARE(f.widget->value(u"value"_qs), QVariant(0.8));
    QCOMPARE(f.put[u"value"_qs], (QVariantList{0.5, 0.6}));
    // A touch back to where the finger last was is sent again: the peer holds 0.8.
    f.feed(touch(0, {48, y_at(0.6)}, true));
    QCOMPARE(f.put[u"value"_qs], (QVariantList{0.5, 0.6, 0.6}));
    f.feed(touch(0, {48, y_at(0.6)}, false));
    // Feedback that is no number leaves the fader as it is.
    f.feedback(u"value"_qs, u"loud"_qs);
    QCOMPARE(f.widget->value(u"value"_qs), QVariant(0.6));
}

void TestControlWidgets::fader_settings_saved_and_restored() {
    Control<FaderWidget> f(u"w"_qs);
    const QVariantMap s{
        {u"label"_qs, u"Gain"_qs}, {u"orientation"_qs, u"horizontal"_qs}, {u"min"_qs, 20.0},
        {u"max"_qs, 20000.0},      {u"scale"_qs, u"logarithmic"_qs},      {u"centre_mark"_qs, true},
        {u"steps"_qs, 12}};
    f.widget->set_settings(s);
    const QVariant saved = f.widget->create_widget_config_string();
    Control<FaderWidget> g(u"g"_qs);
    QVERIFY(g.widget->load_widget_config_string(saved));
    QCOMPARE(g.widget->settings(), s);
    QVERIFY(!g.widget->vertical());
    QCOMPARE(g.widget->scale().steps, 12);
    // A partial text takes the defaults for the rest; unknown keys are dropped.
    QVERIFY(g.widget->load_widget_config_string(u"{\"max\": 5, \"colour\": 1}"_qs));
    QCOMPARE(g.widget->settings().value(u"max"_qs).toDouble(), 5.0);
    QCOMPARE(g.widget->settings().value(u"label"_qs), QVariant(u"Fader"_qs));
    QVERIFY(!g.widget->settings().contains(u"colour"_qs));
    // Broken text is refused and changes nothing.
    QVERIFY(!g.widget->load_widget_config_string(u"{\"max\": "_qs));
    QVERIFY(!g.widget->load_widget_config_string(QVariant()));
    QCOMPARE(g.widget->settings().value(u"max"_qs).toDouble(), 5.0);
}

void TestControlWidgets::settings_screen_edits_settings() {
    Control<FaderWidget> f(u"w"_qs);
    auto* form = qobject_cast<oru_widgets::SettingsForm*>(f.widget->get_config_gui());
    QVERIFY(form);
    auto* max = qobject_cast<QLineEdit*>(form->editor(u"max"_qs));
    QVERIFY(max);
    QCOMPARE(max->text(), u"1"_qs);
    max->setText(u"127"_qs);
    emit max->editingFinished();
    QCOMPARE(f.widget->settings().value(u"max"_qs).toDouble(), 127.0);
    QCOMPARE(f.widget->scale().max, 127.0);
    // Text that is no number goes back to the setting.
    max->setText(u"lots"_qs);
    emit max->editingFinished();
    QCOMPARE(max->text(), u"127"_qs);
    QCOMPARE(f.widget->settings().value(u"max"_qs).toDouble(), 127.0);
}

void TestControlWidgets::a_control_that_goes_while_held_lets_go() {
    Control<FaderWidget> f(u"w"_qs, QSize(96, 320));
    f.feed(touch(0, {48, y_at(0.5)}, true));
    QVERIFY(f.host.input.contains(f.widget.get()));
    f.widget->ending();
    QCOMPARE(f.put[u"touched"_qs], (QVariantList{1, 0}));
    QVERIFY(!f.host.input.contains(f.widget.get()));
    QVERIFY(!data_router::router()->has_output_port(u"w/value"_qs));
}

QTEST_MAIN(TestControlWidgets)
#include "tst_control_widgets.moc"
