#include "open_connection_dialog.h"

#include "status_panel.h"
#include "value_conversion.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace vjoyctrl {

OpenConnectionDialog::OpenConnectionDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("open_connection_dialog"));
    mAddressEdit = new QLineEdit(this);
    mAddressEdit->setObjectName(QStringLiteral("address_edit"));
    mAddressEdit->setPlaceholderText(QStringLiteral("Server address"));
    mPortEdit = new QLineEdit(QString::number(DEFAULT_PORT), this);
    mPortEdit->setObjectName(QStringLiteral("port_edit"));
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    mCancelButton->setObjectName(QStringLiteral("cancel_button"));
    mConnectButton = new QPushButton(QStringLiteral("Connect"), this);
    mConnectButton->setObjectName(QStringLiteral("connect_button"));
    mConnectButton->setDefault(true);
    mPortEdit->setValidator(new QIntValidator(1, 65535, mPortEdit));
    mPortEdit->setInputMethodHints(Qt::ImhDigitsOnly);
    mError = new QLabel(this);
    mError->setObjectName(QStringLiteral("error_label"));
    mError->setTextFormat(Qt::PlainText);
    mError->setStyleSheet(QStringLiteral("#error_label { color: #ff6b6b; }"));
    mError->hide();

    mAddressEdit->setMinimumWidth(220);
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Address"), this), 0, 0, Qt::AlignVCenter);
    form->addWidget(mAddressEdit, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Port"), this), 1, 0, Qt::AlignVCenter);
    form->addWidget(mPortEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mCancelButton);
    buttons->addStretch();
    buttons->addWidget(mConnectButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Connect to vJoy server"), this));
    layout->addLayout(form);
    layout->addWidget(mError);
    layout->addLayout(buttons);

    connect(mCancelButton, &QPushButton::clicked, this, &OpenConnectionDialog::cancel_button_pressed);
    connect(mConnectButton, &QPushButton::clicked, this, &OpenConnectionDialog::try_connect);
    // Enter goes to the next field; in the last one it presses Connect.
    connect(mAddressEdit, &QLineEdit::returnPressed, mPortEdit,
            [this] { mPortEdit->setFocus(Qt::TabFocusReason); });
    // (A line edit with a validator reports Enter only for acceptable text; the
    // dialog wants it always, to say what is wrong.)
    mPortEdit->installEventFilter(this);
    connect(mPortEdit, &QLineEdit::textEdited, mError, &QLabel::hide);
}

bool OpenConnectionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mPortEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            mConnectButton->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool OpenConnectionDialog::port_acceptable() const {
    const auto v = parse_int_word(mPortEdit->text().trimmed());
    return v && *v >= 1 && *v <= 65535;
}

QString OpenConnectionDialog::error_text() const {
    return mError->isHidden() ? QString() : mError->text();
}

void OpenConnectionDialog::try_connect() {
    if (!port_acceptable()) {
        mError->setText(QStringLiteral("The port is a number from 1 to 65535."));
        mError->show();
        mPortEdit->setFocus(Qt::OtherFocusReason);
        mPortEdit->selectAll();
        return;
    }
    mError->hide();
    emit connect_button_pressed(mAddressEdit->text(), port_value());
}

int OpenConnectionDialog::port_value() const {
    const qint64 v = parse_int_word(mPortEdit->text().trimmed()).value_or(0);
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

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
