#include "control_fixture.h"

#include "oru_widgets/controls/fader_widget.h"
#include "oru_widgets/controls/knob_widget.h"
#include "oru_widgets/controls/label_widget.h"
#include "oru_widgets/controls/settings_form.h"
#include "oru_widgets/controls/toggle_widget.h"
#include "oru_widgets/controls/xy_pad_widget.h"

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
    void xy_pad_touch_sequences_data();
    void xy_pad_touch_sequences();
    void knob_touch_sequences_data();
    void knob_touch_sequences();
    void toggle_sequences_data();
    void toggle_sequences();
    void toggle_follows_feedback();
    void label_shows_its_input();
    void led_lit_data();
    void led_lit();
    void every_control_saves_and_restores_its_settings();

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

namespace {
// What a press at the first point, drags through the rest and a release at
// the last put on each port of a control.
template <class W>
QHash<QString, QVariantList> run_sequence(const QVariantMap& settings, const QList<QPointF>& points,
                                          const QSize& size = {}) {
    Control<W> c(u"w"_qs, size);
    c.widget->set_settings(settings);
    c.feed(touch(0, points[0], true));
    for (qsizetype i = 1; i < points.size(); ++i)
        c.feed(drag(0, points[i]));
    c.feed(touch(0, points.last(), false));
    return c.put;
}

// The pad is 240 x 262: its area runs x 10..230 (left to right) and y 252..32
// (bottom to top).
QPointF pad(double fx, double fy) {
    return {10 + fx * 220, 252 - fy * 220};
}
} // namespace

void TestControlWidgets::xy_pad_touch_sequences_data() {
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QVariantList>("xs");
    QTest::addColumn<QVariantList>("ys");
    QTest::newRow("free: both follow the finger")
        << QVariantMap{} << QList<QPointF>{pad(0.25, 0.75), pad(1, 0), pad(2, -1)}
        << QVariantList{0.25, 1.0} << QVariantList{0.75, 0.0};
    QTest::newRow("ranges")
        << QVariantMap{{u"x_min"_qs, -1}, {u"x_max"_qs, 1}, {u"y_min"_qs, 0}, {u"y_max"_qs, 127}}
        << QList<QPointF>{pad(0.25, 1)} << QVariantList{-0.5} << QVariantList{127.0};
    QTest::newRow("spring back to the rest point")
        << QVariantMap{{u"spring"_qs, true}, {u"rest_x"_qs, 0.5}, {u"rest_y"_qs, 0.0}}
        << QList<QPointF>{pad(0.25, 0.75), pad(0.9, 0.9)} << QVariantList{0.25, 0.9, 0.5}
        << QVariantList{0.75, 0.9, 0.0};
    QTest::newRow("locked to x: y stays at its rest")
        << QVariantMap{{u"axis_lock"_qs, u"x"_qs}} << QList<QPointF>{pad(0.25, 0.9), pad(0.75, 0.1)}
        << QVariantList{0.25, 0.75} << QVariantList{};
    QTest::newRow("locked to y") << QVariantMap{{u"axis_lock"_qs, u"y"_qs}}
                                 << QList<QPointF>{pad(0.25, 0.9), pad(0.75, 0.1)} << QVariantList{}
                                 << QVariantList{0.9, 0.1};
    QTest::newRow("auto lock: the first clear move picks y")
        << QVariantMap{{u"axis_lock"_qs, u"auto"_qs}}
        << QList<QPointF>{pad(0.5, 0.5), pad(0.51, 0.51), pad(0.52, 0.75), pad(0.9, 1)}
        << QVariantList{} << QVariantList{0.75, 1.0};
}

void TestControlWidgets::xy_pad_touch_sequences() {
    QFETCH(QVariantMap, settings);
    QFETCH(QList<QPointF>, points);
    QFETCH(QVariantList, xs);
    QFETCH(QVariantList, ys);
    const auto put = run_sequence<oru_widgets::XyPadWidget>(settings, points, QSize(240, 262));
    QVERIFY2(near(put[u"x"_qs], xs), qPrintable(text(put[u"x"_qs])));
    QVERIFY2(near(put[u"y"_qs], ys), qPrintable(text(put[u"y"_qs])));
    QCOMPARE(put[u"touched"_qs], (QVariantList{1, 0}));
}

void TestControlWidgets::knob_touch_sequences_data() {
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QVariantList>("values");
    // The knob is 160 x 182, turning around (80, 102).
    const QPointF left(20, 102), top(80, 42), right(140, 102), bottom(80, 162),
        bottom_right(90, 162), bottom_left(70, 162);
    QTest::newRow("absolute: the angle over the arc")
        << QVariantMap{} << QList<QPointF>{left, top, right} << QVariantList{1.0 / 6, 0.5, 5.0 / 6};
    QTest::newRow("absolute: in the gap the nearer end")
        << QVariantMap{} << QList<QPointF>{right, bottom_left} << QVariantList{5.0 / 6, 1.0};
    QTest::newRow("absolute: into the gap from the low side: the minimum")
        << QVariantMap{} << QList<QPointF>{left, bottom_right} << QVariantList{1.0 / 6, 0.0};
    QTest::newRow("absolute in steps")
        << QVariantMap{{u"steps"_qs, 2}, {u"max"_qs, 10}} << QList<QPointF>{left, top, right}
        << QVariantList{5.0, 10.0}; // the first snaps to 0, where it already was
    QTest::newRow("endless: a turn clockwise wraps past the top")
        << QVariantMap{{u"mode"_qs, u"endless"_qs}}
        << QList<QPointF>{top, right, bottom, left, top, right}
        << QVariantList{0.25, 0.5, 0.75, 0.0, 0.25};
    QTest::newRow("endless: backwards wraps past the bottom")
        << QVariantMap{{u"mode"_qs, u"endless"_qs}, {u"min"_qs, 0}, {u"max"_qs, 100}}
        << QList<QPointF>{top, left, bottom} << QVariantList{75.0, 50.0};
}

void TestControlWidgets::knob_touch_sequences() {
    QFETCH(QVariantMap, settings);
    QFETCH(QList<QPointF>, points);
    QFETCH(QVariantList, values);
    const auto put = run_sequence<oru_widgets::KnobWidget>(settings, points, QSize(160, 182));
    QVERIFY2(near(put[u"value"_qs], values), qPrintable(text(put[u"value"_qs])));
}

void TestControlWidgets::toggle_sequences_data() {
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("toggle: each press flips") << QVariantMap{} << 3 << QVariantList{1, 0, 1};
    QTest::newRow("push: on while held")
        << QVariantMap{{u"mode"_qs, u"push"_qs}} << 2 << QVariantList{1, 0, 1, 0};
    QTest::newRow("texts and numbers as set")
        << QVariantMap{{u"on_value"_qs, u"play"_qs}, {u"off_value"_qs, u"-0.5"_qs}} << 2
        << QVariantList{u"play"_qs, -0.5};
}

void TestControlWidgets::toggle_sequences() {
    QFETCH(QVariantMap, settings);
    QFETCH(int, presses);
    QFETCH(QVariantList, values);
    Control<oru_widgets::ToggleWidget> t(u"w"_qs, QSize(120, 96));
    t.widget->set_settings(settings);
    for (int i = 0; i < presses; ++i) {
        t.feed(touch(0, {60, 48}, true));
        t.feed(drag(0, {200, 48})); // sliding off changes nothing
        t.feed(touch(0, {200, 48}, false));
    }
    QCOMPARE(t.put[u"value"_qs], values);
    // The values keep their types: an integer stays one on the port.
    QCOMPARE(t.put[u"value"_qs].first().typeId(), values.first().typeId());
}

void TestControlWidgets::toggle_follows_feedback() {
    Control<oru_widgets::ToggleWidget> t(u"w"_qs, QSize(120, 96));
    t.feedback(u"value"_qs, 1.0); // as OSC sends a float
    QVERIFY(t.widget->is_on());
    t.feed(touch(0, {60, 48}, true));
    t.feedback(u"value"_qs, 1);
    QVERIFY(!t.widget->is_on()); // the press turned it off; the feedback waits
    t.feed(touch(0, {60, 48}, false));
    QVERIFY(t.widget->is_on());
    QCOMPARE(t.put[u"value"_qs], (QVariantList{0}));
    t.feedback(u"value"_qs, u"nonsense"_qs);
    QVERIFY(!t.widget->is_on());
}

void TestControlWidgets::label_shows_its_input() {
    Control<oru_widgets::LabelWidget> l(u"w"_qs);
    auto* r = data_router::router();
    // A display only: an input, no outputs, and it takes no touch.
    QVERIFY(r->has_input_port(u"w/value"_qs));
    QVERIFY(!r->has_output_port(u"w/value"_qs));
    QVERIFY(!r->has_output_port(u"w/touched"_qs));
    QVERIFY(!l.host.input.contains(l.widget.get()));
    l.feedback(u"value"_qs, u"Scene 3"_qs);
    QCOMPARE(l.widget->value(u"value"_qs), QVariant(u"Scene 3"_qs));
    l.widget->set_settings({{u"mode"_qs, u"led"_qs}, {u"on_colour"_qs, u"#ff0000"_qs}});
    QVERIFY(l.widget->led());
    l.feedback(u"value"_qs, 0.75);
    QCOMPARE(l.widget->colour(), QColor(255, 0, 0));
    l.feedback(u"value"_qs, 0);
    QCOMPARE(l.widget->colour(), QColor(u"#2b3846"_qs));
}

void TestControlWidgets::led_lit_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("lit");
    QTest::newRow("above the threshold") << QVariant(0.6) << true;
    QTest::newRow("at the threshold") << QVariant(0.5) << false;
    QTest::newRow("int 1") << QVariant(1) << true;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
    QTest::newRow("null") << QVariant() << false;
    QTest::newRow("numeric text") << QVariant(u"0.2"_qs) << false;
    QTest::newRow("word") << QVariant(u"on"_qs) << true;
    QTest::newRow("empty text") << QVariant(QString()) << false;
    QTest::newRow("the word false") << QVariant(u"false"_qs) << false;
}

void TestControlWidgets::led_lit() {
    QFETCH(QVariant, value);
    QFETCH(bool, lit);
    QCOMPARE(oru_widgets::is_lit(value, 0.5), lit);
}

namespace {
template <class W> void check_round_trip(const QVariantMap& changed) {
    Control<W> a(u"a"_qs);
    a.widget->set_settings(changed);
    Control<W> b(u"b"_qs);
    QVERIFY(b.widget->settings() != a.widget->settings());
    QVERIFY(b.widget->load_widget_config_string(a.widget->create_widget_config_string()));
    QCOMPARE(b.widget->settings(), a.widget->settings());
    for (auto it = changed.begin(); it != changed.end(); ++it)
        QCOMPARE(b.widget->settings().value(it.key()), it.value());
}
} // namespace

void TestControlWidgets::every_control_saves_and_restores_its_settings() {
    check_round_trip<oru_widgets::XyPadWidget>({{u"x_max"_qs, 127.0},
                                                {u"axis_lock"_qs, u"auto"_qs},
                                                {u"spring"_qs, true},
                                                {u"rest_y"_qs, 0.25}});
    check_round_trip<oru_widgets::KnobWidget>(
        {{u"mode"_qs, u"endless"_qs}, {u"steps"_qs, 24}, {u"label"_qs, u"Pan"_qs}});
    check_round_trip<oru_widgets::ToggleWidget>(
        {{u"mode"_qs, u"push"_qs}, {u"on_value"_qs, u"go"_qs}, {u"off_value"_qs, u"halt"_qs}});
    check_round_trip<oru_widgets::LabelWidget>(
        {{u"mode"_qs, u"led"_qs}, {u"threshold"_qs, 0.1}, {u"off_colour"_qs, u"#000000"_qs}});
}

QTEST_MAIN(TestControlWidgets)
#include "tst_control_widgets.moc"
