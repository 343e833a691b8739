#pragma once

#include "control_widget.h"

namespace oru_widgets {

// A toggle (each press flips it) or push button (on while pressed). Its on
// and off values are settings: texts read as numbers or true/false when they
// are, so "1"/"0" send integers and "play"/"stop" texts.
class ToggleWidget : public ControlWidget {
    Q_OBJECT
  public:
    ToggleWidget();
    bool is_on() const { return mOn; }
    QVariant on_value() const;
    QVariant off_value() const;

  protected:
    void settings_changed() override;
    void pressed(const QPointF& at) override;
    void released(const QPointF& at) override;
    QVariant feedback_value(const QString& channel, const QVariant& v) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void set_on(bool on, bool put);
    bool mOn = false;
};

} // namespace oru_widgets
