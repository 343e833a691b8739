#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvel_vnc {

class Connection;
class OrvelVncModule;
class Spinner;

// Asks for the password: "line_edit" (a password field that keeps its text
// between prompts) and "button".
class PasswordDialog : public QWidget {
    Q_OBJECT
  public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    QLineEdit* line_edit() const { return mLineEdit; }
    QPushButton* button() const { return mButton; }

  signals:
    void password_entered(const QString& password);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLineEdit* mLineEdit;
    QPushButton* mButton;
};

// Follows the connection's state: "status_dialog/label", "status_dialog/spinner",
// "status_dialog/retry_button" and the password dialog.
class ConnectionStateDialog : public QWidget {
    Q_OBJECT
  public:
    explicit ConnectionStateDialog(QWidget* parent = nullptr);

    void initialize(OrvelVncModule* module, Connection* connection);

    QLabel* label() const { return mLabel; }
    Spinner* spinner() const { return mSpinner; }
    QPushButton* retry_button() const { return mRetryButton; }
    PasswordDialog* password_dialog() const { return mPasswordDialog; }

    // The label text of a state; null for a state that keeps the text.
    static QString state_text(int state, const QString& error);

  private:
    void on_state_changed(int state);
    bool live() const;

    QPointer<OrvelVncModule> mModule;
    QPointer<Connection> mConnection;
    QLabel* mLabel;
    Spinner* mSpinner;
    QPushButton* mRetryButton;
    PasswordDialog* mPasswordDialog;
};

} // namespace orvel_vnc
