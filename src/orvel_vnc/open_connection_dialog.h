#pragma once

#include "tuvi/lib/server_address_form.h"

#include <QPointer>

namespace orvel_vnc {

class Connection;
class OrvelVncModule;

// Asks for the server: "address_edit", "port_edit" (a decimal TCP port, not a
// display number), "connect_button", "cancel_button"; a port outside 1..65535 is
// refused in the dialog.
class OpenConnectionDialog : public tuvi::ServerAddressForm {
    Q_OBJECT
  public:
    explicit OpenConnectionDialog(QWidget* parent = nullptr);

    void initialize(OrvelVncModule* module, Connection* connection);

  private:
    QPointer<OrvelVncModule> mModule;
};

} // namespace orvel_vnc
