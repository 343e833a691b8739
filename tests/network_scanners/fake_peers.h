#pragma once

#include "network_scanners/local_addresses.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUdpSocket>

// Peers of the discovery exchanges that do not exist on this machine, speaking
// their wire formats: a vJoy feeder server's announcement and a quib access point.
namespace fake_peers {

struct Datagram {
    QByteArray data;
    QHostAddress from;
    quint16 port = 0;
};

// A UDP socket on a given local address (ephemeral port unless told).
class UdpPeer {
  public:
    bool bind(const QHostAddress& address, quint16 port = 0);
    quint16 port() const { return mSocket.localPort(); }
    QHostAddress address() const { return mSocket.localAddress(); }
    bool send(const QByteArray& data, const QHostAddress& to, quint16 port);
    // Datagrams received so far (reads what is waiting), waiting first until at
    // least `at_least` have arrived (or a few seconds passed).
    QList<Datagram> receive(int at_least = 0);
    QUdpSocket& socket() { return mSocket; }

  private:
    QUdpSocket mSocket;
};

// Two free UDP ports for the discovery scanners (held apart while both are picked).
network_scanners::DiscoveryPorts free_discovery_ports();

// Announces "#vjoy-server <version> <tcp port> <name>" to the scanner port.
class VjoyAnnouncer : public UdpPeer {
  public:
    quint16 scanner_port = network_scanners::discovery::VJOY_SERVER_PORT;
    bool announce(const QHostAddress& to, int version, int tcp_port,
                  const QString& name = QStringLiteral("pc"));
};

// Sends heartbeats; answers a complete service info request with its service message.
class AccessPoint : public UdpPeer {
  public:
    quint16 scanner_port = network_scanners::discovery::QUIB_AP_PORT;
    QByteArray service_message;
    bool heartbeat(const QHostAddress& to);
    // Reads waiting datagrams (waiting first for `requests` complete requests);
    // answers when both request datagrams arrived. Returns how many requests
    // were answered.
    int poll(int requests = 0);
    QList<Datagram> seen;

  private:
    bool mGotRequest = false;
    QHostAddress mScanner;
    quint16 mScannerPort = 0;
};

} // namespace fake_peers
