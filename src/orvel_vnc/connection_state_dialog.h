#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvel_vnc {

class Connection;
class Spinner;

// Asks for the password: "prompt" (which server asks), "line_edit" (a
// password field that keeps its text between prompts) and "button".
class PasswordDialog : public QWidget {
    Q_OBJECT
  public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    QLabel* prompt() const { return mPrompt; }
    QLineEdit* line_edit() const { return mLineEdit; }
    QPushButton* button() const { return mButton; }

  signals:
    void password_entered(const QString& password);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* mPrompt;
    QLineEdit* mLineEdit;
    QPushButton* mButton;
};

// Follows the connection's state: "status_dialog/label", "status_dialog/spinner",
// "status_dialog/retry_button", "status_dialog/change_server_button" (both
// shown after a failure) and the password dialog.
class ConnectionStateDialog : public QWidget {
    Q_OBJECT
  public:
    explicit ConnectionStateDialog(QWidget* parent = nullptr);

    // Follows this connection (retry and password go to it); null: none.
    void initialize(Connection* connection);

    QLabel* label() const { return mLabel; }
    Spinner* spinner() const { return mSpinner; }
    QPushButton* retry_button() const { return mRetryButton; }
    QPushButton* change_server_button() const { return mChangeServerButton; }
    PasswordDialog* password_dialog() const { return mPasswordDialog; }

    // The label text of a state (`error`: the failure's message); null for a
    // state that keeps the text.
    static QString state_text(int state, const QString& error);
    // "Password for DESKTOP (HOST:PORT)", or "Password for HOST:PORT" without a name.
    static QString password_prompt(const QString& desktop_name, const QString& host, int port);

  signals:
    void change_server_pressed();

  private:
    void on_state_changed(int state);
    bool live() const;

    QPointer<Connection> mConnection;
    QLabel* mLabel;
    Spinner* mSpinner;
    QPushButton* mRetryButton;
    QPushButton* mChangeServerButton;
    PasswordDialog* mPasswordDialog;
    // The desktop name of the server last connected to (ServerInit comes after
    // the password, so a first prompt cannot name the desktop).
    QString mKnownEndpoint;
    QString mKnownName;
};

} // namespace orvel_vnc
