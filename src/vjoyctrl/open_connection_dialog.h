#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vjoyctrl {

class StatusPanel;

// Asks for the server: "address_edit", "port_edit", "cancel_button", "connect_button".
class OpenConnectionDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int DEFAULT_PORT = 6000;

    explicit OpenConnectionDialog(QWidget* parent = nullptr);

    QLineEdit* address_edit() const { return mAddressEdit; }
    QLineEdit* port_edit() const { return mPortEdit; }
    QPushButton* cancel_button() const { return mCancelButton; }
    QPushButton* connect_button() const { return mConnectButton; }

    // The port field's integer value; text that is not a number gives 0.
    int port_value() const;
    // True when the port field holds a port from 1 to 65535.
    bool port_acceptable() const;
    // Why the last Connect was refused, empty when it was not.
    QString error_text() const;
    QLabel* error_label() const { return mError; }

    // Connect: with an acceptable port emits connect_button_pressed; otherwise
    // says why in the dialog and puts the focus on the port.
    void try_connect();

signals:
    void cancel_button_pressed();
    void connect_button_pressed(const QString& address, int port);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* mAddressEdit;
    QLineEdit* mPortEdit;
    QPushButton* mCancelButton;
    QPushButton* mConnectButton;
    QLabel* mError;
};

// The task's panel; holds the open-connection dialog.
class VjoyClientGui : public QWidget {
    Q_OBJECT
public:
    explicit VjoyClientGui(QWidget* parent = nullptr);
    OpenConnectionDialog* get_open_connection_dialog() const { return mDialog; }
    // Hidden until the client connects.
    StatusPanel* get_status_panel() const { return mStatus; }

private:
    OpenConnectionDialog* mDialog;
    StatusPanel* mStatus;
};

} // namespace vjoyctrl
