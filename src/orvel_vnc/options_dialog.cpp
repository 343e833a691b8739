#include "options_dialog.h"

#include "connection.h"
#include "orvel_vnc_module.h"
#include "rfb_client_gui.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvel_vnc {

OptionsDialog::OptionsDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("options_dialog"));
    mMultiplier = new QLineEdit(this);
    mMultiplier->setObjectName(QStringLiteral("pointer_speed_multiplier"));
    mMultiplier->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    mBack = new QPushButton(QStringLiteral("Back"), this);
    mBack->setObjectName(QStringLiteral("back_button"));

    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Pointer speed multiplier"), this), mMultiplier);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mBack);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Options"), this));
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(mMultiplier, &QLineEdit::returnPressed, this, [this] {
        if (mConnection && mModule && !mModule->ended())
            mConnection->set_pointer_speed_multiplier(mMultiplier->text());
        back();
    });
    connect(mBack, &QPushButton::clicked, this, &OptionsDialog::back);
}

void OptionsDialog::initialize(OrvelVncModule* module, RfbClientGui* gui, Connection* connection) {
    mModule = module;
    mGui = gui;
    mConnection = connection;
}

void OptionsDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (mConnection)
        mMultiplier->setText(QString::number(mConnection->get_pointer_speed_multiplier()));
}

void OptionsDialog::back() {
    if (mGui && mModule && !mModule->ended())
        mGui->show_viewer();
}

} // namespace orvel_vnc
