#pragma once

#include "scanner.h"

#include <QHostAddress>

class QUdpSocket;

namespace platform {
class Timer;
}

namespace network_scanners {

// A scanner that listens on one UDP port and, at each tick of its
// "read_packets_timer", handles the datagrams waiting.
class UdpScanner : public Scanner {
    Q_OBJECT
  public:
    static constexpr double READ_INTERVAL = 0.05;

    explicit UdpScanner(quint16 port);
    ~UdpScanner() override;
    void ready() override;
    void halt() override;

    bool is_listening() const;
    // The port listened on (the one asked for until it is bound).
    quint16 port() const;
    QUdpSocket* socket() const { return mSocket; }
    platform::Timer* read_packets_timer() const { return mReadPacketsTimer; }
    // Reads up to MAX_DATAGRAMS_PER_TICK datagrams.
    void read_packets();

  protected:
    virtual void handle_datagram(const QByteArray& data, const QHostAddress& address,
                                 quint16 port) = 0;
    // Sends from the listening socket.
    virtual void send_datagram(const QByteArray& data, const QHostAddress& address, quint16 port);

  private:
    quint16 mPort;
    QUdpSocket* mSocket = nullptr;
    platform::Timer* mReadPacketsTimer = nullptr;
};

} // namespace network_scanners
