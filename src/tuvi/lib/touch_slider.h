#pragma once

#include <QSlider>

namespace tuvi {

// A slider that a tap on its track moves to the tapped spot (a plain slider pages
// toward it), and that keeps following the finger from there.
class TouchSlider : public QSlider {
    Q_OBJECT
  public:
    explicit TouchSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The value a press at pos (in the slider's coordinates) moves it to.
    int value_at(const QPoint& pos) const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace tuvi
