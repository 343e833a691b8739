#include "open_connection_dialog.h"

#include "rfb_url.h"

#include <utility>

#include <QLineEdit>
#include <QVBoxLayout>

namespace orvel_vnc {

OpenConnectionDialog::OpenConnectionDialog(QWidget* parent)
    : tuvi::ServerAddressForm(QStringLiteral("Connect to VNC server"), QStringLiteral("TCP port"),
                              RFB_BASE_PORT, parent) {
    form_layout()->insertStretch(0);
    form_layout()->addStretch();
    connect(this, &ServerAddressForm::connect_button_pressed, this,
            [this](const QString& address, int port) {
                mChanging = false;
                emit connect_requested(address, port);
            });
    connect(this, &ServerAddressForm::cancel_button_pressed, this, [this] {
        if (std::exchange(mChanging, false))
            emit change_cancelled();
        else
            emit close_requested();
    });
}

void OpenConnectionDialog::change_server(const QString& address, int port) {
    mChanging = true;
    address_edit()->setText(address);
    port_edit()->setText(port > 0 ? QString::number(port) : QString());
    address_edit()->selectAll();
}

} // namespace orvel_vnc
