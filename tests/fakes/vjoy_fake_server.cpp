#include "vjoy_fake_server.h"

#include <QElapsedTimer>
#include <QTcpSocket>

namespace vjoy_fake {

namespace {
int read_u16(const QByteArray& d, qsizetype at) { return (quint8(d[at]) << 8) | quint8(d[at + 1]); }
int sign_magnitude(quint8 b) { return (b & 0x80) ? -(b & 0x7F) : (b & 0x7F); }

const QElapsedTimer& clock() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
} // namespace

std::optional<DecodedPacket> decode_packet(const QByteArray& d) {
    if (d.size() < 3 || d[0] != char(10))
        return std::nullopt;
    DecodedPacket p;
    p.client_id = read_u16(d, 1);
    if (d.size() == 3)
        return p;
    if (d.size() < 5)
        return std::nullopt;
    const int mask = read_u16(d, 3);
    if (mask == 0)
        return std::nullopt; // a zero mask is never sent
    qsizetype at = 5;
    for (int i = 0; i < 16; ++i) {
        if (!(mask & (1 << i)))
            continue;
        DecodedController c;
        if (at >= d.size())
            return std::nullopt;
        const quint8 axis_mask = quint8(d[at++]);
        for (int a = 0; a < 8; ++a)
            if (axis_mask & (1 << a)) {
                if (at >= d.size())
                    return std::nullopt;
                c.axes[a] = sign_magnitude(quint8(d[at++]));
            }
        if (at + 2 > d.size())
            return std::nullopt;
        const int groups = read_u16(d, at);
        at += 2;
        if (groups == 0) {
            while (true) {
                if (at >= d.size())
                    return std::nullopt;
                const quint8 b = quint8(d[at++]);
                if (b == 0xFF)
                    break;
                c.buttons.insert(b);
            }
        } else {
            for (int g = 0; g < 16; ++g)
                if (groups & (1 << g)) {
                    if (at >= d.size())
                        return std::nullopt;
                    const quint8 bits = quint8(d[at++]);
                    for (int b = 0; b < 8; ++b)
                        if (bits & (1 << b))
                            c.buttons.insert(8 * g + b);
                }
        }
        p.controllers.insert(i + 1, c);
    }
    if (at != d.size())
        return std::nullopt;
    return p;
}

FakeServer::FakeServer() {
    connect(&mTcp, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = mTcp.nextPendingConnection())
            mClient = s;
    });
    connect(&mUdp, &QUdpSocket::readyRead, this, &FakeServer::drain);
}

bool FakeServer::start() {
    (void)clock();
    return mTcp.listen(QHostAddress::LocalHost, 0) && mUdp.bind(QHostAddress::LocalHost, 0);
}

void FakeServer::send_line(const QString& line) { send_raw(line.toUtf8() + '\n'); }

void FakeServer::send_raw(const QByteArray& bytes) {
    if (mClient) {
        mClient->write(bytes);
        mClient->flush();
    }
}

void FakeServer::close_client() {
    if (mClient)
        mClient->disconnectFromHost();
}

qint64 FakeServer::now_ns() const { return clock().nsecsElapsed(); }

void FakeServer::drain() {
    while (mUdp.hasPendingDatagrams()) {
        Datagram g;
        g.bytes.resize(qsizetype(mUdp.pendingDatagramSize()));
        mUdp.readDatagram(g.bytes.data(), g.bytes.size());
        g.received_ns = now_ns();
        mDatagrams.append(g);
        if (on_datagram)
            on_datagram(g);
    }
}

} // namespace vjoy_fake
