#pragma once

#include <QWidget>

namespace tuvi {

// The application's top-level view: dark, fills its one hosted widget (the
// window manager's view) over its whole area.
class RootView : public QWidget {
    Q_OBJECT
  public:
    explicit RootView(QWidget* parent = nullptr);
    void host(QWidget* content);
    QWidget* hosted() const { return mHosted; }
    // Takes `preferred`, bounded by the available area of the view's screen, and
    // moves into that area: on a small screen the view covers exactly the screen.
    void fit_to_screen(const QSize& preferred);

  signals:
    void first_paint();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* mHosted = nullptr;
    bool mPainted = false;
};

} // namespace tuvi
