#pragma once

#include "control_math.h"
#include "control_widget.h"

namespace oru_widgets {

// A pad of two values, "x" (left to right) and "y" (bottom to top), set where
// the finger is. Settings: the two ranges, an axis lock (none, x, y, or auto:
// the axis the finger first moves along), and a spring that puts the rest
// point back when the finger lifts.
class XyPadWidget : public ControlWidget {
    Q_OBJECT
  public:
    static constexpr double AUTO_LOCK_THRESHOLD = 8; // pixels before auto picks an axis

    XyPadWidget();
    QRectF area() const;
    // Where the values put the dot.
    QPointF dot() const;
    ControlScale x_scale() const { return mX; }
    ControlScale y_scale() const { return mY; }

  protected:
    void settings_changed() override;
    void pressed(const QPointF& at) override;
    void dragged(const QPointF& at) override;
    void released(const QPointF& at) override;
    QVariant feedback_value(const QString& channel, const QVariant& v) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void put_point(const QPointF& at);
    AxisLock lock() const;

    ControlScale mX;
    ControlScale mY;
    QPointF mPress;
    QPointF mDot;
    AxisLock mChosen = AxisLock::None;
};

} // namespace oru_widgets
