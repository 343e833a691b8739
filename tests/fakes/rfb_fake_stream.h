#pragma once

#include "orvel_vnc/rfb_stream.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstring>
#include <memory>

namespace rfb_fake {

// What the fake stream and the test share: the server's chunks (each read hands
// out at most one, so splits are exact), what the client wrote, and the status.
struct StreamState {
    int status = orvel_vnc::RfbStream::STATUS_CONNECTED;
    // Why the stream failed, as the socket would tell.
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    QString error_words;
    bool open_fails = false;
    bool fail_writes = false;
    qint64 accept_per_write = -1; // -1: all
    QList<QByteArray> chunks;
    QByteArray written;
    QString host;
    int port = -1;
    int opens = 0;
    bool closed = false;

    void push(const QByteArray& b) {
        if (!b.isEmpty())
            chunks.append(b);
    }
    QByteArray take_written() {
        QByteArray w = written;
        written.clear();
        return w;
    }
};

// An in-memory RfbStream driven by a StreamState.
class FakeStream : public orvel_vnc::RfbStream {
public:
    explicit FakeStream(std::shared_ptr<StreamState> s) : mS(std::move(s)) {}
    bool open(const QString& host, int port) override {
        mS->host = host;
        mS->port = port;
        mS->opens++;
        mS->closed = false;
        return !mS->open_fails;
    }
    int status() override { return mS->status; }
    QAbstractSocket::SocketError error() const override { return mS->error; }
    QString error_words() const override { return mS->error_words; }
    qint64 bytes_available() override { return mS->chunks.isEmpty() ? 0 : mS->chunks.front().size(); }
    qint64 read(char* dst, qint64 max) override {
        if (mS->chunks.isEmpty())
            return 0;
        QByteArray& front = mS->chunks.front();
        const qint64 n = std::min<qint64>(max, front.size());
        std::memcpy(dst, front.constData(), size_t(n));
        front.remove(0, n);
        if (front.isEmpty())
            mS->chunks.removeFirst();
        return n;
    }
    qint64 write(const char* src, qint64 len) override {
        if (mS->fail_writes)
            return -1;
        const qint64 n = mS->accept_per_write < 0 ? len : std::min(len, mS->accept_per_write);
        mS->written.append(src, n);
        return n;
    }
    void close() override { mS->closed = true; }

private:
    std::shared_ptr<StreamState> mS;
};

} // namespace rfb_fake
