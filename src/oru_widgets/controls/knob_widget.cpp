#include "knob_widget.h"

#include "control_paint.h"
#include "fader_widget.h"
#include "tuvi/lib/canvas_style.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace oru_widgets {

namespace {
const QString VALUE = QStringLiteral("value");
constexpr qreal TITLE = 22;
} // namespace

KnobWidget::KnobWidget()
    : ControlWidget(QStringLiteral("knob_widget"), {VALUE}, true,
                    {{QStringLiteral("label"), QStringLiteral("Knob")},
                     {QStringLiteral("mode"), QStringLiteral("absolute")},
                     {QStringLiteral("min"), 0.0},
                     {QStringLiteral("max"), 1.0},
                     {QStringLiteral("steps"), 0}},
                    {{QStringLiteral("label"), QStringLiteral("Label"), SettingField::Text, {}},
                     {QStringLiteral("mode"),
                      QStringLiteral("Mode"),
                      SettingField::Choice,
                      {QStringLiteral("absolute"), QStringLiteral("endless")}},
                     {QStringLiteral("min"), QStringLiteral("Minimum"), SettingField::Number, {}},
                     {QStringLiteral("max"), QStringLiteral("Maximum"), SettingField::Number, {}},
                     {QStringLiteral("steps"),
                      QStringLiteral("Steps (0: none)"),
                      SettingField::Integer,
                      {}}}) {
    resize(160, 182);
    settings_changed();
}

void KnobWidget::settings_changed() {
    mScale = scale_from(settings());
    mEndless = setting_text(QStringLiteral("mode")) == QLatin1String("endless");
    show_value(VALUE, mScale.value_at(mFraction));
}

QPointF KnobWidget::centre() const {
    return {width() / 2.0, TITLE + (height() - TITLE) / 2.0};
}

double KnobWidget::absolute_fraction(const QPointF& at) const {
    const double turn = turn_of(centre(), at);
    if (turn < GAP || turn > 1 - GAP) // in the gap: the nearer end, judged by where it was
        return mFraction < 0.5 ? 0.0 : 1.0;
    return (turn - GAP) / (1 - 2 * GAP);
}

void KnobWidget::set_fraction(double f) {
    mFraction = f;
    put_value(VALUE, mScale.value_at(f));
    update();
}

void KnobWidget::pressed(const QPointF& at) {
    mLastTurn = turn_of(centre(), at);
    if (!mEndless)
        set_fraction(absolute_fraction(at));
}

void KnobWidget::dragged(const QPointF& at) {
    if (!mEndless) {
        set_fraction(absolute_fraction(at));
        return;
    }
    const double turn = turn_of(centre(), at);
    const double delta = turn_delta(mLastTurn, turn);
    mLastTurn = turn;
    set_fraction(wrap_fraction(mFraction, delta));
}

QVariant KnobWidget::feedback_value(const QString&, const QVariant& v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return value(VALUE);
    // Kept unsnapped, so steps do not swallow an endless knob's small turns.
    ControlScale continuous = mScale;
    continuous.steps = 0;
    mFraction = continuous.fraction_of(d);
    return mScale.value_at(mFraction);
}

void KnobWidget::paintEvent(QPaintEvent*) {
    namespace cs = tuvi::canvas_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_frame(p, rect(), touched());
    paint_title(p, QRectF(0, 4, width(), TITLE), setting_text(QStringLiteral("label")),
                format_value(value(VALUE)));
    const QPointF c = centre();
    const qreal r = std::max<qreal>(8, std::min(width(), int(height() - TITLE)) / 2.0 - 14);
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Qt's angles: degrees counter-clockwise from 3 o'clock. Turn t (clockwise
    // from straight down) is at -90 - 360 t.
    auto qt_angle = [](double turn) { return int((-90.0 - 360.0 * turn) * 16); };
    const double from = mEndless ? 0.0 : GAP;
    const double span = mEndless ? 1.0 : 1 - 2 * GAP;
    p.setPen(QPen(cs::FIELD, 10, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(box, qt_angle(from), int(-360.0 * span * 16));
    if (!mEndless) {
        QColor fill = cs::ACCENT;
        fill.setAlphaF(0.7f);
        p.setPen(QPen(fill, 10, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(box, qt_angle(from), int(-360.0 * span * mFraction * 16));
    }
    const double t = from + span * mFraction;
    const double a = 2 * M_PI * t;
    const QPointF dir(-std::sin(a), std::cos(a));
    p.setPen(QPen(touched() ? cs::ACCENT : cs::TEXT, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + dir * (r * 0.3), c + dir * (r - 2));
    p.setPen(QPen(cs::BORDER, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.3, r * 0.3);
}

} // namespace oru_widgets
