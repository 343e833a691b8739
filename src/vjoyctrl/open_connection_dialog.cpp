#include "open_connection_dialog.h"

#include "status_panel.h"

#include <QVBoxLayout>

namespace vjoyctrl {

OpenConnectionDialog::OpenConnectionDialog(QWidget* parent)
    : tuvi::ServerAddressForm(QStringLiteral("Connect to vJoy server"), QStringLiteral("Port"),
                              DEFAULT_PORT, parent) {}

VjoyClientGui::VjoyClientGui(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vjoy_client_gui"));
    mDialog = new OpenConnectionDialog(this);
    mStatus = new StatusPanel(this);
    mStatus->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(mDialog, 0, Qt::AlignHCenter);
    layout->addWidget(mStatus, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace vjoyctrl
