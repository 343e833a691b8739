#include "rfb_tcp_stream.h"

namespace orvel_vnc {

RfbTcpStream::RfbTcpStream() = default;

RfbTcpStream::~RfbTcpStream() { close(); }

bool RfbTcpStream::open(const QString& host, int port) {
    close();
    mFailed = false;
    if (host.isEmpty() || port < 0 || port > 65535)
        return false;
    mSocket = new QTcpSocket;
    mSocket->setReadBufferSize(SOCKET_READ_BUFFER);
    QObject::connect(mSocket, &QTcpSocket::readyRead, mSocket, [this] {
        // A copy: the handler may replace on_ready_read or end this stream.
        const std::function<void()> handler = on_ready_read;
        if (handler)
            handler();
    });
    QObject::connect(mSocket, &QAbstractSocket::errorOccurred, mSocket,
                     [this](QAbstractSocket::SocketError e) {
                         if (e != QAbstractSocket::RemoteHostClosedError)
                             mFailed = true;
                     });
    mSocket->connectToHost(host, quint16(port));
    return mSocket->state() != QAbstractSocket::UnconnectedState || !mFailed;
}

int RfbTcpStream::status() {
    if (!mSocket)
        return STATUS_NOT_CONNECTED;
    // Bytes that arrived before the peer closed are still delivered first, so a
    // server's last message (a failure reason) is read before the close counts.
    if (mSocket->bytesAvailable() > 0)
        return STATUS_CONNECTED;
    switch (mSocket->state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return STATUS_CONNECTING;
    case QAbstractSocket::ConnectedState:
        return STATUS_CONNECTED;
    default:
        return mFailed ? STATUS_ERROR : STATUS_NOT_CONNECTED;
    }
}

qint64 RfbTcpStream::bytes_available() { return mSocket ? mSocket->bytesAvailable() : 0; }

qint64 RfbTcpStream::read(char* dst, qint64 max) {
    if (!mSocket)
        return -1;
    return mSocket->read(dst, max);
}

qint64 RfbTcpStream::write(const char* src, qint64 len) {
    if (!mSocket || mSocket->state() != QAbstractSocket::ConnectedState)
        return -1;
    const qint64 room = SOCKET_WRITE_LIMIT - mSocket->bytesToWrite();
    if (room <= 0)
        return 0;
    const qint64 n = mSocket->write(src, std::min(room, len));
    if (n > 0)
        mSocket->flush();
    return n;
}

void RfbTcpStream::close() {
    if (!mSocket)
        return;
    QTcpSocket* s = mSocket;
    mSocket = nullptr;
    QObject::disconnect(s, nullptr, nullptr, nullptr);
    s->abort();
    // The socket may be inside one of its own signals right now.
    s->deleteLater();
}

} // namespace orvel_vnc
