#pragma once

#include <QWidget>

namespace tuvi {

// What shows a widget's picture in its container (a panel's frame, a grid's
// sprite): it takes the focus of the canvas it lies in when clicked, and
// takes that canvas's mouse and key events without passing them on, since
// pointer input reaches the widget through its host's fingers only.
class WidgetView : public QWidget {
    Q_OBJECT
  public:
    explicit WidgetView(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace tuvi
