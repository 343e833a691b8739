#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace orvel_vnc {

class Connection;
class OrvelVncModule;

// Asks for the server: "address_edit", "port_edit" (a decimal TCP port, not a
// display number), "connect_button", "cancel_button".
class OpenConnectionDialog : public QWidget {
    Q_OBJECT
  public:
    explicit OpenConnectionDialog(QWidget* parent = nullptr);

    void initialize(OrvelVncModule* module, Connection* connection);

    QLineEdit* address_edit() const { return mAddressEdit; }
    QLineEdit* port_edit() const { return mPortEdit; }
    QPushButton* connect_button() const { return mConnectButton; }
    QPushButton* cancel_button() const { return mCancelButton; }

    // The port text read as a decimal number; an empty text or no digits give 0.
    int port_value() const;

  private:
    QPointer<OrvelVncModule> mModule;
    QLineEdit* mAddressEdit;
    QLineEdit* mPortEdit;
    QPushButton* mConnectButton;
    QPushButton* mCancelButton;
};

} // namespace orvel_vnc
