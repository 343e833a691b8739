#include "fake_peers.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>

namespace fake_peers {

network_scanners::DiscoveryPorts free_discovery_ports() {
    QUdpSocket a, b;
    if (!a.bind(QHostAddress::AnyIPv4, 0) || !b.bind(QHostAddress::AnyIPv4, 0))
        return {0, 0};
    return {a.localPort(), b.localPort()};
}

bool UdpPeer::bind(const QHostAddress& address, quint16 port) {
    return mSocket.bind(address, port, QAbstractSocket::DontShareAddress);
}

bool UdpPeer::send(const QByteArray& data, const QHostAddress& to, quint16 port) {
    return mSocket.writeDatagram(data, to, port) == data.size();
}

QList<Datagram> UdpPeer::receive(int at_least) {
    QList<Datagram> out;
    const QDeadlineTimer deadline(10000);
    for (;;) {
        while (mSocket.hasPendingDatagrams()) {
            const QNetworkDatagram d = mSocket.receiveDatagram();
            out.append({d.data(), d.senderAddress(), quint16(d.senderPort())});
        }
        if (out.size() >= at_least || deadline.hasExpired())
            return out;
        mSocket.waitForReadyRead(100);
    }
}

bool VjoyAnnouncer::announce(const QHostAddress& to, int version, int tcp_port,
                             const QString& name) {
    const QString text =
        QStringLiteral("#vjoy-server %1 %2 %3").arg(version).arg(tcp_port).arg(name);
    return send(text.toLatin1(), to, scanner_port);
}

bool AccessPoint::heartbeat(const QHostAddress& to) {
    return send(QByteArray("#quibhost-ap.hb"), to, scanner_port);
}

int AccessPoint::poll(int requests) {
    int answered = 0;
    const QList<Datagram> got = receive(2 * requests);
    for (const Datagram& d : got) {
        seen << d;
        if (d.data == QByteArray("#service_info_request\0", 22)) {
            mGotRequest = true;
            mScanner = d.from;
            mScannerPort = d.port;
        } else if (d.data == QByteArray("\x00\x01", 2) && mGotRequest && d.from == mScanner &&
                   d.port == mScannerPort) {
            mGotRequest = false;
            send(service_message, mScanner, mScannerPort);
            ++answered;
        }
    }
    return answered;
}

} // namespace fake_peers
