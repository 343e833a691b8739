#include "toggle_widget.h"

#include "control_paint.h"
#include "tuvi/lib/canvas_style.h"

#include <QPainter>

namespace oru_widgets {

namespace {
const QString VALUE = QStringLiteral("value");
}

ToggleWidget::ToggleWidget()
    : ControlWidget(
          QStringLiteral("toggle_widget"), {VALUE}, true,
          {{QStringLiteral("label"), QStringLiteral("Toggle")},
           {QStringLiteral("mode"), QStringLiteral("toggle")},
           {QStringLiteral("on_value"), QStringLiteral("1")},
           {QStringLiteral("off_value"), QStringLiteral("0")}},
          {{QStringLiteral("label"), QStringLiteral("Label"), SettingField::Text, {}},
           {QStringLiteral("mode"),
            QStringLiteral("Mode"),
            SettingField::Choice,
            {QStringLiteral("toggle"), QStringLiteral("push")}},
           {QStringLiteral("on_value"), QStringLiteral("Value when on"), SettingField::Text, {}},
           {QStringLiteral("off_value"),
            QStringLiteral("Value when off"),
            SettingField::Text,
            {}}}) {
    resize(120, 96);
    settings_changed();
}

QVariant ToggleWidget::on_value() const {
    return parse_setting_value(setting_text(QStringLiteral("on_value")));
}

QVariant ToggleWidget::off_value() const {
    return parse_setting_value(setting_text(QStringLiteral("off_value")));
}

void ToggleWidget::settings_changed() {
    show_value(VALUE, mOn ? on_value() : off_value());
}

void ToggleWidget::set_on(bool on, bool put) {
    mOn = on;
    const QVariant v = on ? on_value() : off_value();
    if (put)
        put_value(VALUE, v);
    else
        show_value(VALUE, v);
    update();
}

void ToggleWidget::pressed(const QPointF&) {
    const bool push = setting_text(QStringLiteral("mode")) == QLatin1String("push");
    set_on(push ? true : !mOn, true);
}

void ToggleWidget::released(const QPointF&) {
    if (setting_text(QStringLiteral("mode")) == QLatin1String("push"))
        set_on(false, true);
}

QVariant ToggleWidget::feedback_value(const QString&, const QVariant& v) {
    // The state follows the feedback: the on value (or true) is on, anything else off.
    mOn = v == on_value() || (v.typeId() == QMetaType::Bool && v.toBool());
    return mOn ? on_value() : off_value();
}

void ToggleWidget::paintEvent(QPaintEvent*) {
    namespace cs = tuvi::canvas_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_frame(p, rect(), touched());
    const QRectF inner = QRectF(rect()).adjusted(10, 10, -10, -10);
    QColor fill = mOn ? cs::ACCENT : cs::FIELD;
    p.setPen(QPen(cs::BORDER, 1));
    p.setBrush(fill);
    p.drawRoundedRect(inner, 8, 8);
    QFont f = p.font();
    f.setPixelSize(16);
    f.setBold(mOn);
    p.setFont(f);
    p.setPen(mOn ? cs::BACKGROUND : cs::TEXT);
    p.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, setting_text(QStringLiteral("label")));
}

} // namespace oru_widgets
