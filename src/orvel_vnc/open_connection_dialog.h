#pragma once

#include "tuvi/lib/server_address_form.h"

namespace orvel_vnc {

// Asks for the server: "address_edit", "port_edit" (a decimal TCP port, not a
// display number), "connect_button", "cancel_button"; a port outside 1..65535 is
// refused in the dialog. Cancel closes the task, except when the dialog was
// opened to change the server of a failed connection: then it goes back.
class OpenConnectionDialog : public tuvi::ServerAddressForm {
    Q_OBJECT
  public:
    explicit OpenConnectionDialog(QWidget* parent = nullptr);

    // Fills in the server tried last, to be changed.
    void change_server(const QString& address, int port);
    bool changing_server() const { return mChanging; }

  signals:
    // Connect with the server given.
    void connect_requested(const QString& address, int port);
    // Cancel, except while changing the server: the task should close.
    void close_requested();
    // Cancel while changing the server.
    void change_cancelled();

  private:
    bool mChanging = false;
};

} // namespace orvel_vnc
