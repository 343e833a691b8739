#include "connection.h"

#include "platform/end.h"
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
    mAnswerTimer = new platform::Timer(ANSWER_LIMIT, true, this);
    mAnswerTimer->setObjectName(QStringLiteral("answer_timer"));
    connect(mAnswerTimer, &platform::Timer::timeout, this, &Connection::give_up_waiting);
}

Connection::~Connection() = default;

bool Connection::connect_to_server(const QString& address, int port) {
    mAddress = address;
    mPort = port;
    mReached = false;
    mTimedOut = false;
    mAnswerTimer->stop();
    if (address.isEmpty() || port < 0 || port > 65535)
        return false;
    if (mStream) {
        mStream->abort();
        platform::end(mStream);
    }
    mStream = new QTcpSocket(this);
    mStream->setReadBufferSize(MAX_PENDING);
    mStream->connectToHost(address, quint16(port));
    if (mStream->state() == QAbstractSocket::UnconnectedState)
        return false;
    mLoggedStatus = -1;
    mIoTimer->start();
    mAnswerTimer->start();
    return true;
}

void Connection::give_up_waiting() {
    if (!mStream)
        return;
    mTimedOut = true;
    mStream->abort();
}

Connection::Status Connection::get_status() const {
    if (!mStream)
        return STATUS_NONE;
    if (mTimedOut)
        return STATUS_ERROR;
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

rlib::NetFailure Connection::failure() const {
    rlib::NetFailure f;
    f.connected = f.established = mReached;
    if (mTimedOut) {
        f.kind = rlib::NetFailure::Kind::NoAnswer;
        f.seconds = ANSWER_LIMIT;
        f.established = false; // the server never spoke
    } else if (!mStream || (mAddress.isEmpty() || mPort < 0 || mPort > 65535)) {
        f.kind = rlib::NetFailure::Kind::BadAddress;
    } else {
        f.socket_error = mStream->error();
        if (f.socket_error != QAbstractSocket::UnknownSocketError)
            f.words = mStream->errorString();
        else if (mStream->state() == QAbstractSocket::UnconnectedState)
            f.socket_error = QAbstractSocket::RemoteHostClosedError;
    }
    return f;
}

QString Connection::failure_text() const {
    return rlib::net_failure_text(mAddress, mPort, server_kind(), failure());
}

void Connection::poll() {
    const Status status = get_status();
    if (status == STATUS_CONNECTED)
        mReached = true;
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
    if (status != STATUS_CONNECTED && changed)
        tuvi::log_error(this, failure_text());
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
            tuvi::log_debug(this, QStringLiteral("_receive_data() ERROR: ") +
                                      mStream->errorString());
        } else {
            bytes.resize(got);
            mSplitter.append(bytes);
        }
    }
    mSplitter.split(
        LineSplitter::LINES_PER_TICK,
        [this](const QString& line) {
            mReached = true;
            mAnswerTimer->stop();
            emit message_received(line);
        },
        [this](LineSplitter::Error error) {
            tuvi::log_error(
                this, error == LineSplitter::Error::LineTooLong
                          ? QStringLiteral("_receive_data(): Line too long, dropped")
                          : QStringLiteral("_receive_data(): Line is not valid UTF-8, dropped"));
        });
}

} // namespace vjoyctrl
