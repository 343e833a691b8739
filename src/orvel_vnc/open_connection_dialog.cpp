#include "open_connection_dialog.h"

#include "orvel_vnc_module.h"
#include "rfb_url.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvel_vnc {

OpenConnectionDialog::OpenConnectionDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("open_connection_dialog"));
    mAddressEdit = new QLineEdit(this);
    mAddressEdit->setObjectName(QStringLiteral("address_edit"));
    mAddressEdit->setPlaceholderText(QStringLiteral("Server address"));
    mAddressEdit->setMinimumWidth(220);
    mPortEdit = new QLineEdit(QString::number(RFB_BASE_PORT), this);
    mPortEdit->setObjectName(QStringLiteral("port_edit"));
    mPortEdit->setInputMethodHints(Qt::ImhDigitsOnly);
    mConnectButton = new QPushButton(QStringLiteral("Connect"), this);
    mConnectButton->setObjectName(QStringLiteral("connect_button"));
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    mCancelButton->setObjectName(QStringLiteral("cancel_button"));

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Address"), this), 0, 0, Qt::AlignVCenter);
    form->addWidget(mAddressEdit, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("TCP port"), this), 1, 0, Qt::AlignVCenter);
    form->addWidget(mPortEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mCancelButton);
    buttons->addStretch();
    buttons->addWidget(mConnectButton);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("Connect to VNC server"), this));
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(mConnectButton, &QPushButton::clicked, this, [this] {
        if (mModule)
            mModule->connect_to_server(mAddressEdit->text(), port_value());
    });
    connect(mCancelButton, &QPushButton::clicked, this, [this] {
        if (mModule)
            mModule->kill();
    });
}

void OpenConnectionDialog::initialize(OrvelVncModule* module, Connection*) {
    mModule = module;
}

int OpenConnectionDialog::port_value() const {
    return url_number(mPortEdit->text().trimmed());
}

} // namespace orvel_vnc
