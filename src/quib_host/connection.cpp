#include "connection.h"

#include "quib_host_api.h"

#include "platform/end.h"

#include <QTcpSocket>

namespace quib_host {

void UnbufferedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        platform::end(socket);
        return;
    }
    // Commands and the quib's messages are small and interactive.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    addPendingConnection(socket);
}

QHostAddress plain_address(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

Connection::Connection(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("connection"));
}

Connection::~Connection() = default;

void Connection::initialize(QuibHostApi* api, QTcpSocket* stream) {
    mQuibHostApi = api;
    mStream = stream;
    if (mStream) {
        mStream->setParent(this);
        mRemoteHost = plain_address(mStream->peerAddress());
        mRemoteAddress = mRemoteHost.toString();
        mRemotePort = mStream->peerPort();
    }
    setObjectName(get_remote_address_string());
}

QString Connection::get_remote_address_string() const {
    return QStringLiteral("tcp!") + mRemoteAddress + u'!' + QString::number(mRemotePort);
}

void Connection::send_data(const QByteArray& bytes) {
    mCore.send_data(bytes);
}

void Connection::poll() {
    receive_data();
    const bool all_read = mStream && mStream->state() == QAbstractSocket::UnconnectedState &&
                          mStream->bytesAvailable() == 0;
    const int64_t before = mCore.received_pending();
    mCore.process();
    // Nothing more can arrive: what a poll could not take is an unfinished line
    // or block, which would keep the connection forever.
    mStale = all_read && before > 0 && mCore.received_pending() == before;
    send_pending();
}

bool Connection::peer_gone() const {
    if (!mStream)
        return true;
    return mStream->state() == QAbstractSocket::UnconnectedState &&
           mStream->bytesAvailable() == 0 && (mCore.received_pending() == 0 || mStale);
}

void Connection::disconnect_stream() {
    if (mStream)
        mStream->abort();
}

void Connection::receive_data() {
    if (!mStream)
        return;
    // The stream is unbuffered (UnbufferedTcpServer): this reads the kernel's
    // buffer now, without waiting. Beyond MAX_PENDING unprocessed bytes the
    // peer is held back by TCP until the steps have caught up.
    const qint64 room = MAX_PENDING - mCore.received_pending();
    if (room <= 0)
        return;
    const QByteArray bytes = mStream->read(room);
    if (bytes.isEmpty() && mStream->error() != QAbstractSocket::UnknownSocketError &&
        mStream->error() != QAbstractSocket::RemoteHostClosedError) {
        log(LogLevel::Debug,
            QStringList{QStringLiteral("_receive_data() ERROR:"), mStream->errorString()});
        return;
    }
    mCore.receive(bytes);
}

void Connection::send_pending() {
    const platform::ByteBuffer& pending = mCore.pending_send();
    if (pending.empty() || !mStream || mStream->state() != QAbstractSocket::ConnectedState)
        return;
    const qint64 n = mStream->write(pending.data(), pending.size());
    if (n < 0) {
        log(LogLevel::Debug,
            QStringList{QStringLiteral("_send_data() ERROR:"), mStream->errorString()});
        return;
    }
    mCore.sent(n);
}

void Connection::log(LogLevel level, const QVariant& content) {
    if (!mQuibHostApi)
        return;
    switch (level) {
    case LogLevel::Debug:
        mQuibHostApi->log_debug(this, content);
        return;
    case LogLevel::Notice:
        mQuibHostApi->log_notice(this, content);
        return;
    case LogLevel::Error:
        mQuibHostApi->log_error(this, content);
        return;
    }
}

void Connection::set_var(const QString& name, const QString& value) {
    if (mQuibHostApi)
        mQuibHostApi->set_var(name, value);
}

bool Connection::has_zolm_extension(const QString& command) {
    return mQuibHostApi && mQuibHostApi->has_zolm_extension(command);
}

QString Connection::call_zolm_extension(const QString& command, const Cmdline& cmdline) {
    if (!mQuibHostApi)
        return QStringLiteral("unknown command: ") + command;
    return mQuibHostApi->call_zolm_extension(command, cmdline.to_variant(), this);
}

void Connection::update_quib_download_progress(double fraction) {
    if (mQuibHostApi)
        mQuibHostApi->update_quib_download_progress(fraction);
}

QString Connection::load_quib(const QByteArray& package) {
    return mQuibHostApi ? mQuibHostApi->load_quib(package).toString() : QString();
}

QString Connection::remove_quib() {
    return mQuibHostApi ? mQuibHostApi->call(QStringLiteral("remove_quib")).toString() : QString();
}

} // namespace quib_host
