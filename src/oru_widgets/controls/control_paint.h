#pragma once

#include <QLineF>
#include <QRectF>
#include <QVariant>

class QPainter;

namespace oru_widgets {

// The looks the control widgets share.
void paint_frame(QPainter& p, const QRect& r, bool touched);
void paint_title(QPainter& p, const QRectF& r, const QString& label, const QString& value);
void paint_slot(QPainter& p, const QRectF& r);
void paint_fill(QPainter& p, const QRectF& r);
void paint_mark(QPainter& p, const QLineF& line);
void paint_thumb(QPainter& p, const QLineF& line, bool touched);
// A value as the title shows it: numbers to three significant digits.
QString format_value(const QVariant& v);

} // namespace oru_widgets
