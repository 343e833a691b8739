#include "xy_pad_widget.h"

#include "control_paint.h"
#include "fader_widget.h"
#include "tuvi/lib/canvas_style.h"

#include <QPainter>

namespace oru_widgets {

namespace {
const QString X = QStringLiteral("x");
const QString Y = QStringLiteral("y");
constexpr qreal MARGIN = 10;
constexpr qreal TITLE = 22;
} // namespace

XyPadWidget::XyPadWidget()
    : ControlWidget(
          QStringLiteral("xy_pad_widget"), {X, Y}, true,
          {{QStringLiteral("label"), QStringLiteral("XY Pad")},
           {QStringLiteral("x_min"), 0.0},
           {QStringLiteral("x_max"), 1.0},
           {QStringLiteral("y_min"), 0.0},
           {QStringLiteral("y_max"), 1.0},
           {QStringLiteral("axis_lock"), QStringLiteral("none")},
           {QStringLiteral("spring"), false},
           {QStringLiteral("rest_x"), 0.5},
           {QStringLiteral("rest_y"), 0.5}},
          {{QStringLiteral("label"), QStringLiteral("Label"), SettingField::Text, {}},
           {QStringLiteral("x_min"), QStringLiteral("X minimum"), SettingField::Number, {}},
           {QStringLiteral("x_max"), QStringLiteral("X maximum"), SettingField::Number, {}},
           {QStringLiteral("y_min"), QStringLiteral("Y minimum"), SettingField::Number, {}},
           {QStringLiteral("y_max"), QStringLiteral("Y maximum"), SettingField::Number, {}},
           {QStringLiteral("axis_lock"),
            QStringLiteral("Axis lock"),
            SettingField::Choice,
            {QStringLiteral("none"), QStringLiteral("x"), QStringLiteral("y"),
             QStringLiteral("auto")}},
           {QStringLiteral("spring"),
            QStringLiteral("Spring back on release"),
            SettingField::Bool,
            {}},
           {QStringLiteral("rest_x"), QStringLiteral("Rest X"), SettingField::Number, {}},
           {QStringLiteral("rest_y"), QStringLiteral("Rest Y"), SettingField::Number, {}}}) {
    resize(240, 262);
    settings_changed();
}

void XyPadWidget::settings_changed() {
    mX = scale_from(settings(), QStringLiteral("x_"));
    mY = scale_from(settings(), QStringLiteral("y_"));
    mX.log = mY.log = false;
    mX.steps = mY.steps = 0;
    const QVariant x = value(X), y = value(Y);
    show_value(X, mX.snap(x.isValid() ? x.toDouble() : setting_number(QStringLiteral("rest_x"))));
    show_value(Y, mY.snap(y.isValid() ? y.toDouble() : setting_number(QStringLiteral("rest_y"))));
}

QRectF XyPadWidget::area() const {
    return QRectF(rect()).adjusted(MARGIN, MARGIN + TITLE, -MARGIN, -MARGIN);
}

AxisLock XyPadWidget::lock() const {
    const QString l = setting_text(QStringLiteral("axis_lock"));
    if (l == QLatin1String("x"))
        return AxisLock::X;
    if (l == QLatin1String("y"))
        return AxisLock::Y;
    if (l == QLatin1String("auto"))
        return AxisLock::Auto;
    return AxisLock::None;
}

void XyPadWidget::put_point(const QPointF& at) {
    const QRectF a = area();
    put_value(X, mX.value_at((at.x() - a.left()) / std::max<qreal>(a.width(), 1)));
    put_value(Y, mY.value_at((a.bottom() - at.y()) / std::max<qreal>(a.height(), 1)));
}

QPointF XyPadWidget::dot() const {
    const QRectF a = area();
    return {a.left() + mX.fraction_of(value(X).toDouble()) * a.width(),
            a.bottom() - mY.fraction_of(value(Y).toDouble()) * a.height()};
}

void XyPadWidget::pressed(const QPointF& at) {
    mPress = at;
    mDot = dot();
    mChosen = AxisLock::None;
    dragged(at);
}

void XyPadWidget::dragged(const QPointF& at) {
    // A locked axis stays where the dot was when the finger came down.
    const AxisLock l = lock();
    locked_point(mPress, at, l, &mChosen, AUTO_LOCK_THRESHOLD);
    switch (l == AxisLock::Auto ? mChosen : l) {
    case AxisLock::X:
        put_point({at.x(), mDot.y()});
        break;
    case AxisLock::Y:
        put_point({mDot.x(), at.y()});
        break;
    default:
        if (l != AxisLock::Auto) // auto waits until the finger has picked an axis
            put_point(at);
        break;
    }
}

void XyPadWidget::released(const QPointF&) {
    if (!setting_bool(QStringLiteral("spring")))
        return;
    put_value(X, mX.snap(setting_number(QStringLiteral("rest_x"))));
    put_value(Y, mY.snap(setting_number(QStringLiteral("rest_y"))));
}

QVariant XyPadWidget::feedback_value(const QString& channel, const QVariant& v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return value(channel);
    return (channel == X ? mX : mY).snap(d);
}

void XyPadWidget::paintEvent(QPaintEvent*) {
    namespace cs = tuvi::canvas_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_frame(p, rect(), touched());
    paint_title(p, QRectF(0, 4, width(), TITLE), setting_text(QStringLiteral("label")),
                format_value(value(X)) + QStringLiteral(", ") + format_value(value(Y)));
    const QRectF a = area();
    paint_slot(p, a);
    const QPointF dot = this->dot();
    p.setPen(QPen(cs::BORDER, 1, Qt::DashLine));
    p.drawLine(QPointF(a.left(), dot.y()), QPointF(a.right(), dot.y()));
    p.drawLine(QPointF(dot.x(), a.top()), QPointF(dot.x(), a.bottom()));
    p.setPen(QPen(cs::TEXT, 2));
    p.setBrush(touched() ? cs::ACCENT : cs::CONTROL);
    p.drawEllipse(dot, 14, 14);
}

} // namespace oru_widgets
