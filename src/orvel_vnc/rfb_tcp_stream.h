#pragma once

#include "rfb_stream.h"

#include <QPointer>
#include <QTcpSocket>

namespace orvel_vnc {

// RfbStream over a non-blocking QTcpSocket.
class RfbTcpStream : public RfbStream {
public:
    // Bytes the socket buffers before it stops reading from the system.
    static constexpr qint64 SOCKET_READ_BUFFER = 8 << 20;
    // Bytes handed to the socket that it may still hold unwritten.
    static constexpr qint64 SOCKET_WRITE_LIMIT = 1 << 20;

    RfbTcpStream();
    ~RfbTcpStream() override;

    bool open(const QString& host, int port) override;
    int status() override;
    qint64 bytes_available() override;
    qint64 read(char* dst, qint64 max) override;
    qint64 write(const char* src, qint64 len) override;
    void close() override;

private:
    QPointer<QTcpSocket> mSocket;
    bool mFailed = false;
};

} // namespace orvel_vnc
