#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vjoyctrl {

// What the task shows once it connects: the connection state ("state_label"),
// the server's controllers ("controllers_label") and "retry_button", shown
// only when the client is not connected. Texts from the server are plain text.
class StatusPanel : public QWidget {
    Q_OBJECT
  public:
    explicit StatusPanel(QWidget* parent = nullptr);

    void set_state(const QString& text, bool offer_retry);
    // One line per controller; empty: none enabled (or none known yet).
    void set_controllers(const QStringList& lines, bool known);

    QString state_text() const;
    QString controllers_text() const;
    QLabel* state_label() const { return mState; }
    QLabel* controllers_label() const { return mControllers; }
    QPushButton* retry_button() const { return mRetry; }

  signals:
    void retry_pressed();

  private:
    QLabel* mState;
    QLabel* mControllers;
    QPushButton* mRetry;
};

} // namespace vjoyctrl
