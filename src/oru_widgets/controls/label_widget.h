#pragma once

#include "control_widget.h"

#include <QColor>

namespace oru_widgets {

// Shows what its input port "value" gets: as text, or as an LED lit when the
// value is on (a number above the threshold, true, or a text other than
// "", "0" and "false") in the on colour, otherwise in the off colour. It has
// no output and takes no touch.
class LabelWidget : public ControlWidget {
    Q_OBJECT
  public:
    LabelWidget();
    bool led() const;
    bool lit() const;
    QColor colour() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Whether a value lights an LED with this threshold.
bool is_lit(const QVariant& value, double threshold);

} // namespace oru_widgets
