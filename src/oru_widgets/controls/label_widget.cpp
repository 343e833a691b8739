#include "label_widget.h"

#include "control_paint.h"
#include "rlib/rlib.h"
#include "tuvi/lib/canvas_style.h"

#include <QPainter>

namespace oru_widgets {

namespace {
const QString VALUE = QStringLiteral("value");
}

bool is_lit(const QVariant& v, double threshold) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok)
            return d > threshold;
        return !t.isEmpty() && t != QLatin1String("false");
    }
    case QMetaType::UnknownType:
        return false;
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok && d > threshold;
    }
    }
}

LabelWidget::LabelWidget()
    : ControlWidget(
          QStringLiteral("label_widget"), {VALUE}, false,
          {{QStringLiteral("label"), QStringLiteral("Label")},
           {QStringLiteral("mode"), QStringLiteral("text")},
           {QStringLiteral("threshold"), 0.5},
           {QStringLiteral("on_colour"), QStringLiteral("#6bd47a")},
           {QStringLiteral("off_colour"), QStringLiteral("#2b3846")}},
          {{QStringLiteral("label"), QStringLiteral("Label"), SettingField::Text, {}},
           {QStringLiteral("mode"),
            QStringLiteral("Shows"),
            SettingField::Choice,
            {QStringLiteral("text"), QStringLiteral("led")}},
           {QStringLiteral("threshold"), QStringLiteral("LED lit above"), SettingField::Number, {}},
           {QStringLiteral("on_colour"), QStringLiteral("LED on colour"), SettingField::Text, {}},
           {QStringLiteral("off_colour"),
            QStringLiteral("LED off colour"),
            SettingField::Text,
            {}}}) {
    resize(160, 72);
}

bool LabelWidget::led() const {
    return setting_text(QStringLiteral("mode")) == QLatin1String("led");
}

bool LabelWidget::lit() const {
    return is_lit(value(VALUE), setting_number(QStringLiteral("threshold")));
}

QColor LabelWidget::colour() const {
    const QColor c(
        setting_text(lit() ? QStringLiteral("on_colour") : QStringLiteral("off_colour")));
    return c.isValid() ? c : (lit() ? tuvi::canvas_style::LOG_GREEN : tuvi::canvas_style::CONTROL);
}

void LabelWidget::paintEvent(QPaintEvent*) {
    namespace cs = tuvi::canvas_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_frame(p, rect(), false);
    const QString label = setting_text(QStringLiteral("label"));
    if (led()) {
        const qreal d = std::min(width(), height()) - 36;
        const QRectF dot(12, (height() - d) / 2, d, d);
        p.setPen(QPen(cs::BORDER, 2));
        p.setBrush(colour());
        p.drawEllipse(dot);
        QFont f = p.font();
        f.setPixelSize(15);
        p.setFont(f);
        p.setPen(cs::TEXT);
        p.drawText(QRectF(dot.right() + 10, 0, width() - dot.right() - 20, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, label);
        return;
    }
    paint_title(p, QRectF(0, 4, width(), 22), label, {});
    QFont f = p.font();
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(cs::TEXT);
    const QVariant v = value(VALUE);
    p.drawText(QRectF(rect()).adjusted(8, 26, -8, -6), Qt::AlignCenter | Qt::TextWordWrap,
               v.isNull() ? QStringLiteral("–") : format_value(v));
}

} // namespace oru_widgets
