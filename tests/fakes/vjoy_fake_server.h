#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <array>
#include <functional>
#include <optional>

namespace vjoy_fake {

// One controller as the server reads it from an update packet.
struct DecodedController {
    std::array<int, 8> axes{}; // -127..127
    QSet<int> buttons;          // pressed indices 0..127
};

struct DecodedPacket {
    int client_id = -1;
    QMap<int, DecodedController> controllers; // by controller id 1..16
};

// Reads an update packet as a server does; nothing for a malformed one.
std::optional<DecodedPacket> decode_packet(const QByteArray& data);

// A stand-in for a vJoy feeder server on loopback: accepts the control
// connection, writes control lines on it, and receives update packets on UDP.
class FakeServer : public QObject {
    Q_OBJECT
public:
    struct Datagram {
        QByteArray bytes;
        qint64 received_ns = 0; // on the server's monotonic clock
    };

    FakeServer();
    bool start(); // binds both sockets on 127.0.0.1
    quint16 tcp_port() const { return mTcp.serverPort(); }
    quint16 udp_port() const { return mUdp.localPort(); }
    bool has_client() const { return mClient && mClient->state() == QAbstractSocket::ConnectedState; }

    // Writes one line (an LF is added) or raw bytes to the control connection.
    void send_line(const QString& line);
    void send_raw(const QByteArray& bytes);
    void close_client();

    // Reads the datagrams waiting on the UDP socket (no event loop needed).
    void drain();
    QList<Datagram>& datagrams() { return mDatagrams; }
    qint64 now_ns() const;

    // Called for each datagram as it is drained.
    std::function<void(const Datagram&)> on_datagram;

private:
    QTcpServer mTcp;
    QUdpSocket mUdp;
    QPointer<QTcpSocket> mClient;
    QList<Datagram> mDatagrams;
};

} // namespace vjoy_fake
