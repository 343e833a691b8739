#include "connection_state_dialog.h"

#include "connection.h"
#include "rlib/net_failure.h"
#include "spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvel_vnc {

PasswordDialog::PasswordDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("password_dialog"));
    mPrompt = new QLabel(this);
    mPrompt->setObjectName(QStringLiteral("prompt"));
    mPrompt->setTextFormat(Qt::PlainText); // the desktop name is the server's
    mPrompt->setWordWrap(true);
    mPrompt->setAlignment(Qt::AlignCenter);
    mLineEdit = new QLineEdit(this);
    mLineEdit->setObjectName(QStringLiteral("line_edit"));
    mLineEdit->setEchoMode(QLineEdit::Password);
    mLineEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                   Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    mLineEdit->setPlaceholderText(QStringLiteral("Password"));
    mLineEdit->setMinimumWidth(220);
    mButton = new QPushButton(QStringLiteral("OK"), this);
    mButton->setObjectName(QStringLiteral("button"));
    mButton->setEnabled(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(mPrompt);
    auto* layout = new QHBoxLayout;
    layout->addWidget(mLineEdit, 1);
    layout->addWidget(mButton);
    column->addLayout(layout);

    connect(mLineEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { mButton->setEnabled(!text.isEmpty()); });
    connect(mLineEdit, &QLineEdit::returnPressed, this, [this] {
        if (!mLineEdit->text().isEmpty())
            emit password_entered(mLineEdit->text());
    });
    connect(mButton, &QPushButton::clicked, this,
            [this] { emit password_entered(mLineEdit->text()); });
}

void PasswordDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Typing goes to the entry at once, without a tap on it first.
    mLineEdit->setFocus(Qt::OtherFocusReason);
}

ConnectionStateDialog::ConnectionStateDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("connection_state_dialog"));
    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("status_dialog"));
    mLabel = new QLabel(status);
    mLabel->setObjectName(QStringLiteral("label"));
    mLabel->setWordWrap(true);
    mLabel->setTextFormat(Qt::PlainText); // a server's reason is text, never markup
    mLabel->setAlignment(Qt::AlignCenter);
    mSpinner = new Spinner(status);
    mRetryButton = new QPushButton(QStringLiteral("Retry"), status);
    mRetryButton->setObjectName(QStringLiteral("retry_button"));
    mRetryButton->hide();
    mChangeServerButton = new QPushButton(QStringLiteral("Change server"), status);
    mChangeServerButton->setObjectName(QStringLiteral("change_server_button"));
    mChangeServerButton->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mRetryButton);
    buttons->addWidget(mChangeServerButton);
    buttons->addStretch();
    auto* status_layout = new QVBoxLayout(status);
    status_layout->addWidget(mSpinner, 0, Qt::AlignHCenter);
    status_layout->addWidget(mLabel);
    status_layout->addLayout(buttons);

    mPasswordDialog = new PasswordDialog(this);
    mPasswordDialog->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(status);
    layout->addWidget(mPasswordDialog, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(mRetryButton, &QPushButton::clicked, this, [this] {
        if (live())
            mConnection->connect_to_server(mConnection->get_remote_address(),
                                           mConnection->get_remote_port());
    });
    connect(mChangeServerButton, &QPushButton::clicked, this, [this] {
        if (live())
            emit change_server_pressed();
    });
    connect(mPasswordDialog, &PasswordDialog::password_entered, this,
            [this](const QString& password) {
                if (live())
                    mConnection->set_password(password);
            });
}

bool ConnectionStateDialog::live() const {
    return mConnection;
}

void ConnectionStateDialog::initialize(Connection* connection) {
    if (mConnection)
        mConnection->disconnect(this);
    mConnection = connection;
    if (!connection)
        return;
    connect(connection, &Connection::connection_state_changed, this,
            &ConnectionStateDialog::on_state_changed);
    on_state_changed(connection->get_connection_state());
}

QString ConnectionStateDialog::state_text(int state, const QString& error) {
    using C = Connection;
    switch (state) {
    case C::CS_ERROR:
        return error;
    case C::CS_READY_TO_CONNECT:
        return QStringLiteral("Ready");
    case C::CS_CONNECTING:
        return QStringLiteral("Connecting");
    case C::CS_RECEIVE_PROTOCOL_VERSION:
        return QStringLiteral("Waiting for protocol version");
    case C::CS_RECEIVE_SECURITY_MSG:
        return QStringLiteral("Waiting for security message");
    case C::CS_WAITING_FOR_PASSWORD:
        return QStringLiteral("Waiting for password");
    case C::CS_RECEIVE_VNC_AUTH_CHALLENGE:
        return QStringLiteral("Waiting for VNC auth challenge");
    case C::CS_RECEIVE_SECURITY_RESULT_MSG:
        return QStringLiteral("Waiting for security result message");
    case C::CS_RECEIVE_SERVER_INIT_MSG:
        return QStringLiteral("Waiting for server init message");
    case C::CS_RECEIVE_SERVER_MESSAGES:
        return QStringLiteral("Connected");
    default:
        return {};
    }
}

QString ConnectionStateDialog::password_prompt(const QString& desktop_name, const QString& host,
                                               int port) {
    const QString endpoint = rlib::endpoint_text(host, port);
    if (desktop_name.trimmed().isEmpty())
        return QStringLiteral("Password for ") + endpoint;
    return QStringLiteral("Password for ") + desktop_name + QStringLiteral(" (") + endpoint +
           u')';
}

void ConnectionStateDialog::on_state_changed(int state) {
    if (!live())
        return;
    using C = Connection;
    mRetryButton->hide();
    mChangeServerButton->hide();
    mPasswordDialog->hide();
    const QString text = state_text(state, mConnection->get_error_message());
    if (!text.isNull())
        mLabel->setText(text);
    const QString endpoint =
        rlib::endpoint_text(mConnection->get_remote_address(), mConnection->get_remote_port());
    switch (state) {
    case C::CS_ERROR:
        mSpinner->stop();
        mRetryButton->show();
        mChangeServerButton->show();
        break;
    case C::CS_READY_TO_CONNECT:
        mSpinner->stop();
        break;
    case C::CS_RECEIVE_SERVER_MESSAGES:
        mSpinner->stop();
        mKnownEndpoint = endpoint;
        mKnownName = mConnection->get_desktop_name();
        break;
    case C::CS_CONNECTING:
        mSpinner->start();
        break;
    case C::CS_WAITING_FOR_PASSWORD:
        mPasswordDialog->prompt()->setText(
            password_prompt(endpoint == mKnownEndpoint ? mKnownName : QString(),
                            mConnection->get_remote_address(), mConnection->get_remote_port()));
        mPasswordDialog->show();
        break;
    default:
        break;
    }
}

} // namespace orvel_vnc
