#pragma once

#include <QWidget>

namespace oru_widgets {

// A coloured area with the system's name: no ports, no configuration.
class LogoWidget : public QWidget {
    Q_OBJECT
  public:
    LogoWidget();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* mMainCanvas;
    QWidget* mMainGui;
};

} // namespace oru_widgets
