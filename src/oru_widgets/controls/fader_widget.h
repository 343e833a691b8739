#pragma once

#include "control_math.h"
#include "control_widget.h"

namespace oru_widgets {

// A fader: the finger sets the value where it is along the track (vertical:
// bottom is the minimum; horizontal: left is). Settings: orientation, range,
// linear or logarithmic scale, a centre mark, steps, a label.
class FaderWidget : public ControlWidget {
    Q_OBJECT
  public:
    FaderWidget();
    ControlScale scale() const { return mScale; }
    bool vertical() const { return mVertical; }
    // The track in widget coordinates (the travel from its start to its end).
    QRectF track() const;
    // The place along the track of a point, 0 to 1.
    double fraction_at(const QPointF& point) const;

  protected:
    void settings_changed() override;
    void pressed(const QPointF& at) override { dragged(at); }
    void dragged(const QPointF& at) override;
    QVariant feedback_value(const QString& channel, const QVariant& v) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    ControlScale mScale;
    bool mVertical = true;
};

// The scale of the settings range/scale/steps keys every ranged control uses.
ControlScale scale_from(const QVariantMap& settings, const QString& prefix = {});

} // namespace oru_widgets
