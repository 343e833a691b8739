#include "connection.h"

#include "platform/engine.h"
#include "tuvi/log.h"
#include "tuvi/tuvi.h"

#include <QPointer>
#include <QTcpSocket>
#include <algorithm>

namespace vjoyctrl {

Connection::Connection(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("connection"));
    mIoTimer = new platform::Timer(IO_INTERVAL, false, this);
    mIoTimer->setObjectName(QStringLiteral("io_timer"));
    connect(mIoTimer, &platform::Timer::timeout, this, &Connection::poll);
}

Connection::~Connection() = default;

bool Connection::connect_to_server(const QString& address, int port) {
    if (address.isEmpty() || port < 0 || port > 65535)
        return false;
    delete mStream;
    mStream = new QTcpSocket(this);
    mStream->setReadBufferSize(MAX_PENDING);
    mStream->connectToHost(address, quint16(port));
    if (mStream->state() == QAbstractSocket::UnconnectedState)
        return false;
    mLoggedStatus = -1;
    mIoTimer->start();
    return true;
}

Connection::Status Connection::get_status() const {
    if (!mStream)
        return STATUS_NONE;
    switch (mStream->state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return STATUS_CONNECTING;
    case QAbstractSocket::ConnectedState:
        return STATUS_CONNECTED;
    case QAbstractSocket::UnconnectedState:
    case QAbstractSocket::ClosingState:
        return mStream->error() == QAbstractSocket::UnknownSocketError ? STATUS_NONE : STATUS_ERROR;
    default:
        return STATUS_NONE;
    }
}

QString Connection::error_text() const {
    if (!mStream || mStream->error() == QAbstractSocket::UnknownSocketError)
        return {};
    return mStream->errorString();
}

void Connection::poll() {
    const Status status = get_status();
    // Each state is logged once when it is entered, not at every tick.
    const bool changed = status != mLoggedStatus;
    mLoggedStatus = status;
    if (changed) {
        QPointer<Connection> self(this);
        emit status_changed(status);
        if (!self)
            return;
    }
    if (status == STATUS_CONNECTING) {
        if (changed)
            tuvi::log_debug(this, QStringLiteral("connecting"));
        return;
    }
    if (status != STATUS_CONNECTED && changed) {
        // The number, and the socket's words for it when there is an error.
        QString reason = error_text();
        if (!reason.isEmpty())
            reason[0] = reason[0].toLower();
        tuvi::log_error(this, QVariantList{QStringLiteral("error:"),
                                           reason.isEmpty() ? QVariant(int(status))
                                                            : QVariant(QString::number(status) +
                                                                       QStringLiteral(" (") +
                                                                       reason + QLatin1Char(')'))});
    }
    // Lines that arrived before the stream closed are still handled.
    receive_data();
}

void Connection::receive_data() {
    const qint64 want =
        mStream ? std::min<qint64>(mStream->bytesAvailable(), MAX_PENDING - mSplitter.pending())
                : 0;
    if (want > 0) {
        QByteArray bytes(want, Qt::Uninitialized);
        const qint64 got = mStream->read(bytes.data(), want);
        if (got < 0) {
            tuvi::log_debug(this, QVariantList{QStringLiteral("_receive_data() ERROR:"),
                                               mStream->errorString()});
        } else {
            bytes.resize(got);
            mSplitter.append(bytes);
        }
    }
    mSplitter.split(
        LineSplitter::LINES_PER_TICK, [this](const QString& line) { emit message_received(line); },
        [this](LineSplitter::Error error) {
            tuvi::log_error(
                this, error == LineSplitter::Error::LineTooLong
                          ? QStringLiteral("_receive_data(): Line too long, dropped")
                          : QStringLiteral("_receive_data(): Line is not valid UTF-8, dropped"));
        });
}

} // namespace vjoyctrl
