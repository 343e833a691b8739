#pragma once

#include "platform/lifetime.h"
#include "rfb_stream.h"

#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>

namespace orvel_vnc {

// RfbStream over a non-blocking POSIX TCP socket driven by socket notifiers, so
// that bytes can be read straight into their destination (scattered reads) with
// no socket buffer in between. Host names are resolved without blocking.
class RfbTcpStream : public RfbStream {
  public:
    RfbTcpStream();
    ~RfbTcpStream() override;

    bool open(const QString& host, int port) override;
    int status() override;
    qint64 bytes_available() override;
    qint64 read(char* dst, qint64 max) override;
    int64_t read_spans(const ByteSpan* spans, int count) override;
    qint64 write(const char* src, qint64 len) override;
    void close() override;
    void set_read_enabled(bool enabled) override;
    QAbstractSocket::SocketError error() const override { return mError; }
    QString error_words() const override { return mErrorWords; }

  private:
    enum class Phase { Closed, Resolving, Connecting, Connected, Ended, Failed };

    void start_connect(const QHostAddress& address);
    void check_connected();
    void failed(int error);
    // The peer closed the connection.
    void ended();
    void set_error(QAbstractSocket::SocketError error, const QString& words);
    // Handles the result of a read of `wanted` bytes: the count, or 0 / -1.
    int64_t after_read(ssize_t got, int64_t wanted);
    void arm_reads();
    void notify();

    Phase mPhase = Phase::Closed;
    int mFd = -1;
    int mPort = 0;
    QAbstractSocket::SocketError mError = QAbstractSocket::UnknownSocketError;
    QString mErrorWords;
    bool mReadEnabled = true;
    // Reads since the last status(): while the stream is read, a read sees the
    // end or a failure itself, and status() needs no probe of its own.
    bool mReadSinceStatus = false;
    // A read found the socket drained since the last notification.
    bool mDrained = false;
    // A notification that ends the stream returns without touching it.
    platform::Lifetime mLife;
    QPointer<QSocketNotifier> mReadNotifier;
    QPointer<QSocketNotifier> mWriteNotifier;
    QPointer<QObject> mLookup; // context of a running host lookup
};

} // namespace orvel_vnc
