#pragma once

#include "control_math.h"
#include "control_widget.h"

namespace oru_widgets {

// A knob turned by the finger around its centre. Absolute: the angle is the
// value over a 270° arc with its gap at the bottom (the finger in the gap
// keeps the nearer end). Endless: turning changes the value by the angle
// turned, one full turn the whole range, wrapping past either end.
class KnobWidget : public ControlWidget {
    Q_OBJECT
  public:
    static constexpr double GAP = 0.125; // turns of the gap on each side of straight down

    KnobWidget();
    ControlScale scale() const { return mScale; }
    bool endless() const { return mEndless; }
    QPointF centre() const;
    // Where the value lies along the knob's travel, 0 to 1.
    double fraction() const { return mFraction; }

  protected:
    void settings_changed() override;
    void pressed(const QPointF& at) override;
    void dragged(const QPointF& at) override;
    QVariant feedback_value(const QString& channel, const QVariant& v) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    double absolute_fraction(const QPointF& at) const;
    void set_fraction(double f);

    ControlScale mScale;
    bool mEndless = false;
    double mFraction = 0;
    double mLastTurn = 0;
};

} // namespace oru_widgets
