#include "fader_widget.h"

#include "control_paint.h"

#include <QPainter>
#include <algorithm>

namespace oru_widgets {

namespace {
constexpr qreal MARGIN = 14;
constexpr qreal TITLE = 22;
} // namespace

ControlScale scale_from(const QVariantMap& s, const QString& prefix) {
    ControlScale scale;
    scale.min = s.value(prefix + QStringLiteral("min"), 0.0).toDouble();
    scale.max = s.value(prefix + QStringLiteral("max"), 1.0).toDouble();
    scale.log = s.value(QStringLiteral("scale")).toString() == QLatin1String("logarithmic");
    scale.steps = std::clamp(s.value(QStringLiteral("steps"), 0).toInt(), 0, 100000);
    return scale;
}

FaderWidget::FaderWidget()
    : ControlWidget(
          QStringLiteral("fader_widget"), {QStringLiteral("value")}, true,
          {{QStringLiteral("label"), QStringLiteral("Fader")},
           {QStringLiteral("orientation"), QStringLiteral("vertical")},
           {QStringLiteral("min"), 0.0},
           {QStringLiteral("max"), 1.0},
           {QStringLiteral("scale"), QStringLiteral("linear")},
           {QStringLiteral("centre_mark"), false},
           {QStringLiteral("steps"), 0}},
          {{QStringLiteral("label"), QStringLiteral("Label"), SettingField::Text, {}},
           {QStringLiteral("orientation"),
            QStringLiteral("Orientation"),
            SettingField::Choice,
            {QStringLiteral("vertical"), QStringLiteral("horizontal")}},
           {QStringLiteral("min"), QStringLiteral("Minimum"), SettingField::Number, {}},
           {QStringLiteral("max"), QStringLiteral("Maximum"), SettingField::Number, {}},
           {QStringLiteral("scale"),
            QStringLiteral("Scale"),
            SettingField::Choice,
            {QStringLiteral("linear"), QStringLiteral("logarithmic")}},
           {QStringLiteral("centre_mark"), QStringLiteral("Centre mark"), SettingField::Bool, {}},
           {QStringLiteral("steps"),
            QStringLiteral("Steps (0: none)"),
            SettingField::Integer,
            {}}}) {
    resize(96, 320);
    settings_changed();
}

void FaderWidget::settings_changed() {
    mScale = scale_from(settings());
    mVertical = setting_text(QStringLiteral("orientation")) != QLatin1String("horizontal");
    const QVariant v = value(QStringLiteral("value"));
    show_value(QStringLiteral("value"), v.isValid() ? mScale.snap(v.toDouble()) : mScale.min);
}

QRectF FaderWidget::track() const {
    const QRectF r = QRectF(rect()).adjusted(MARGIN, MARGIN + TITLE, -MARGIN, -MARGIN);
    if (mVertical)
        return {r.center().x() - 12, r.top(), 24, std::max<qreal>(r.height(), 1)};
    return {r.left(), r.center().y() - 12, std::max<qreal>(r.width(), 1), 24};
}

double FaderWidget::fraction_at(const QPointF& p) const {
    const QRectF t = track();
    return mVertical ? (t.bottom() - p.y()) / t.height() : (p.x() - t.left()) / t.width();
}

void FaderWidget::dragged(const QPointF& at) {
    put_value(QStringLiteral("value"), mScale.value_at(fraction_at(at)));
}

QVariant FaderWidget::feedback_value(const QString&, const QVariant& v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QVariant(d) : value(QStringLiteral("value"));
}

void FaderWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_frame(p, rect(), touched());
    paint_title(p, QRectF(0, 4, width(), TITLE), setting_text(QStringLiteral("label")),
                format_value(value(QStringLiteral("value"))));
    const QRectF t = track();
    const double f = mScale.fraction_of(value(QStringLiteral("value")).toDouble());
    paint_slot(p, t);
    QRectF filled = t;
    QPointF a, b;
    if (mVertical) {
        filled.setTop(t.bottom() - f * t.height());
        a = {t.left() - 8, filled.top()};
        b = {t.right() + 8, filled.top()};
    } else {
        filled.setRight(t.left() + f * t.width());
        a = {filled.right(), t.top() - 8};
        b = {filled.right(), t.bottom() + 8};
    }
    paint_fill(p, filled);
    if (setting_bool(QStringLiteral("centre_mark"))) {
        const QPointF c = t.center();
        paint_mark(p, mVertical ? QLineF(t.left() - 12, c.y(), t.right() + 12, c.y())
                                : QLineF(c.x(), t.top() - 12, c.x(), t.bottom() + 12));
    }
    paint_thumb(p, QLineF(a, b), touched());
}

} // namespace oru_widgets
