#include "udp_scanner.h"

#include "discovery.h"
#include "platform/engine.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>

namespace network_scanners {

UdpScanner::UdpScanner(quint16 port) : mPort(port) {
    mSocket = new QUdpSocket(this);
    mReadPacketsTimer = new platform::Timer(READ_INTERVAL, false, this);
    mReadPacketsTimer->setObjectName(QStringLiteral("read_packets_timer"));
    connect(mReadPacketsTimer, &platform::Timer::timeout, this, &UdpScanner::read_packets);
}

UdpScanner::~UdpScanner() {
    mSocket->close();
}

void UdpScanner::ready() {
    // No address sharing: a port another socket holds is a failure, not a split.
    if (!mSocket->bind(QHostAddress::AnyIPv4, mPort, QAbstractSocket::DontShareAddress)) {
        log_error(this, QStringLiteral("Unable to listen on UDP port ") + QString::number(mPort));
        return;
    }
    mReadPacketsTimer->start();
}

void UdpScanner::halt() {
    mReadPacketsTimer->stop();
    mSocket->close();
}

bool UdpScanner::is_listening() const {
    return mSocket->state() == QAbstractSocket::BoundState;
}

quint16 UdpScanner::port() const {
    return is_listening() ? mSocket->localPort() : mPort;
}

void UdpScanner::send_datagram(const QByteArray& data, const QHostAddress& address, quint16 port) {
    mSocket->writeDatagram(data, address, port);
}

void UdpScanner::read_packets() {
    QPointer<UdpScanner> self(this);
    for (int n = 0; n < discovery::MAX_DATAGRAMS_PER_TICK && self && is_listening() &&
                    mSocket->hasPendingDatagrams();
         ++n) {
        const QNetworkDatagram datagram = mSocket->receiveDatagram();
        if (!datagram.isValid())
            break;
        handle_datagram(datagram.data(), datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

} // namespace network_scanners
