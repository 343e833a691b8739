#pragma once

#include "rfb_source.h"

#include <QAbstractSocket>
#include <QString>
#include <functional>

namespace orvel_vnc {

// The byte stream under a connection: the TCP socket in the application, an
// in-memory peer in tests and fuzzers. Never blocks.
class RfbStream : public RfbSource {
  public:
    // Status numbers as the connection reports them.
    static constexpr int STATUS_NOT_CONNECTED = 0;
    static constexpr int STATUS_CONNECTING = 1;
    static constexpr int STATUS_CONNECTED = 2;
    static constexpr int STATUS_ERROR = 3;

    ~RfbStream() override;
    // Starts connecting; false when the attempt cannot start.
    virtual bool open(const QString& host, int port) = 0;
    virtual int status() = 0;
    virtual qint64 bytes_available() = 0;
    // Reads up to max bytes into dst; -1 when the read fails.
    virtual qint64 read(char* dst, qint64 max) = 0;
    // Accepts up to len bytes without blocking: the count taken, -1 on error.
    virtual qint64 write(const char* src, qint64 len) = 0;
    virtual void close() = 0;
    // While false, arriving bytes do not call on_ready_read (back-pressure).
    virtual void set_read_enabled(bool) {}
    // Why the stream failed or ended, in the socket's terms and own words;
    // UnknownSocketError while it has not (or cannot tell).
    virtual QAbstractSocket::SocketError error() const { return QAbstractSocket::UnknownSocketError; }
    virtual QString error_words() const { return {}; }

    // RfbSource, over read(): a stream that can scatter in one call overrides it.
    int64_t available() override { return bytes_available(); }
    int64_t read_spans(const ByteSpan* spans, int count) override;

    // Called when new bytes have arrived (may run inside read or write).
    std::function<void()> on_ready_read;
};

} // namespace orvel_vnc
