#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tuvi {

// Asks for a server: "address_edit", "port_edit" (digits only), "cancel_button",
// "connect_button" and an "error_label" that says why a Connect was refused.
// Enter in the address goes to the port; Enter in the port presses Connect.
class ServerAddressForm : public QWidget {
    Q_OBJECT
  public:
    ServerAddressForm(const QString& title, const QString& port_label, int default_port,
                      QWidget* parent = nullptr);

    QLineEdit* address_edit() const { return mAddressEdit; }
    QLineEdit* port_edit() const { return mPortEdit; }
    QPushButton* cancel_button() const { return mCancelButton; }
    QPushButton* connect_button() const { return mConnectButton; }
    QLabel* error_label() const { return mError; }

    // The port field's integer value; text that is not a number gives 0.
    int port_value() const;
    // True when the port field holds a port from 1 to 65535.
    bool port_acceptable() const;
    // Why the last Connect was refused, empty when it was not.
    QString error_text() const;

    // Connect: with an acceptable port emits connect_button_pressed; otherwise
    // says why in the form and puts the focus on the port.
    void try_connect();

  signals:
    void cancel_button_pressed();
    void connect_button_pressed(const QString& address, int port);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QVBoxLayout* form_layout() const { return mLayout; }

  private:
    QLineEdit* mAddressEdit;
    QLineEdit* mPortEdit;
    QPushButton* mCancelButton;
    QPushButton* mConnectButton;
    QLabel* mError;
    QVBoxLayout* mLayout;
};

} // namespace tuvi
