#include "control_paint.h"

#include "rlib/rlib.h"
#include "tuvi/lib/canvas_style.h"

#include <QFontMetricsF>
#include <QPainter>

namespace oru_widgets {

namespace cs = tuvi::canvas_style;

void paint_frame(QPainter& p, const QRect& r, bool touched) {
    p.setPen(QPen(touched ? cs::ACCENT : cs::BORDER, 2));
    p.setBrush(cs::CONTROL);
    p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 8, 8);
}

void paint_title(QPainter& p, const QRectF& r, const QString& label, const QString& value) {
    QFont f = p.font();
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(cs::TEXT);
    const QRectF inner = r.adjusted(8, 0, -8, 0);
    if (value.isEmpty()) {
        p.drawText(inner, Qt::AlignCenter, label);
        return;
    }
    // The value keeps its room; a label too long for the rest is cut short.
    const QFontMetricsF m(f);
    const qreal value_width = m.horizontalAdvance(value);
    const qreal room = inner.width() - value_width - 6;
    p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
               room > 0 ? m.elidedText(label, Qt::ElideRight, room) : QString());
    p.setPen(cs::MUTED_TEXT);
    p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, value);
}

void paint_slot(QPainter& p, const QRectF& r) {
    p.setPen(QPen(cs::BORDER, 1));
    p.setBrush(cs::FIELD);
    p.drawRoundedRect(r, 6, 6);
}

void paint_fill(QPainter& p, const QRectF& r) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    QColor c = cs::ACCENT;
    c.setAlphaF(0.6f);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(r, 6, 6);
}

void paint_mark(QPainter& p, const QLineF& line) {
    p.setPen(QPen(cs::MUTED_TEXT, 2, Qt::DashLine));
    p.drawLine(line);
}

void paint_thumb(QPainter& p, const QLineF& line, bool touched) {
    p.setPen(QPen(touched ? cs::ACCENT : cs::TEXT, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(line);
}

QString format_value(const QVariant& v) {
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 3);
    return v.isNull() ? QString() : rlib::to_text(v);
}

} // namespace oru_widgets
