#include "server_address_form.h"

#include "canvas_style.h"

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

namespace tuvi {

ServerAddressForm::ServerAddressForm(const QString& title, const QString& port_label,
                                     int default_port, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("open_connection_dialog"));
    mAddressEdit = new QLineEdit(this);
    mAddressEdit->setObjectName(QStringLiteral("address_edit"));
    mAddressEdit->setPlaceholderText(QStringLiteral("Server address"));
    mAddressEdit->setMinimumWidth(220);
    mPortEdit = new QLineEdit(QString::number(default_port), this);
    mPortEdit->setObjectName(QStringLiteral("port_edit"));
    mPortEdit->setValidator(new QIntValidator(1, 65535, mPortEdit));
    mPortEdit->setInputMethodHints(Qt::ImhDigitsOnly);
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    mCancelButton->setObjectName(QStringLiteral("cancel_button"));
    mConnectButton = new QPushButton(QStringLiteral("Connect"), this);
    mConnectButton->setObjectName(QStringLiteral("connect_button"));
    mConnectButton->setDefault(true);
    mError = new QLabel(this);
    mError->setObjectName(QStringLiteral("error_label"));
    mError->setTextFormat(Qt::PlainText);
    mError->setStyleSheet(QStringLiteral("#error_label { color: %1; }")
                              .arg(canvas_style::css(canvas_style::ERROR_TEXT)));
    mError->hide();

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Address"), this), 0, 0, Qt::AlignVCenter);
    form->addWidget(mAddressEdit, 0, 1);
    form->addWidget(new QLabel(port_label, this), 1, 0, Qt::AlignVCenter);
    form->addWidget(mPortEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mCancelButton);
    buttons->addStretch();
    buttons->addWidget(mConnectButton);
    mLayout = new QVBoxLayout(this);
    mLayout->addWidget(new QLabel(title, this));
    mLayout->addLayout(form);
    mLayout->addWidget(mError);
    mLayout->addLayout(buttons);

    connect(mCancelButton, &QPushButton::clicked, this, &ServerAddressForm::cancel_button_pressed);
    connect(mConnectButton, &QPushButton::clicked, this, &ServerAddressForm::try_connect);
    connect(mAddressEdit, &QLineEdit::returnPressed, mPortEdit,
            [this] { mPortEdit->setFocus(Qt::TabFocusReason); });
    // A line edit with a validator reports Enter only for acceptable text; the
    // form wants it always, to say what is wrong.
    mPortEdit->installEventFilter(this);
    connect(mPortEdit, &QLineEdit::textEdited, mError, &QLabel::hide);
}

bool ServerAddressForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mPortEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            mConnectButton->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int ServerAddressForm::port_value() const {
    bool ok = false;
    const qint64 v = mPortEdit->text().trimmed().toLongLong(&ok, 10);
    if (!ok)
        return 0;
    return int(
        std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool ServerAddressForm::port_acceptable() const {
    bool ok = false;
    const qint64 v = mPortEdit->text().trimmed().toLongLong(&ok, 10);
    return ok && v >= 1 && v <= 65535;
}

QString ServerAddressForm::error_text() const {
    return mError->isHidden() ? QString() : mError->text();
}

void ServerAddressForm::try_connect() {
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

} // namespace tuvi
