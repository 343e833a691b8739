#pragma once

#include "send_policy.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QTcpServer;
class QUdpSocket;

namespace quib_host {

class Connection;
class QuibHostApi;

// The quib host's network interface toward one access point: a TCP server and
// a UDP socket on ports of the host's own, the service request, the ZOLM
// connections from the access point's address (at most MAX_CONNECTIONS, under
// the host's "connections") and one poll of them all per network tick. The
// sockets live under the host; the link only keeps them.
class QuibLink : public QObject {
    Q_OBJECT
  public:
    enum NetInterfaceState {
        NET_INTERFACE_STATE_CLOSED = 0,
        NET_INTERFACE_STATE_OPENING = 1,
        NET_INTERFACE_STATE_OPEN = 2,
    };
    static constexpr int MAX_CONNECTIONS = 16;
    // Opens a port of a kind (tuvi::Tuvi::PORT_TYPE_TCP/UDP); the core's listen.
    using Listen = std::function<int(const std::function<int(int)>& try_listen, int kind)>;
    // An entry of the host's log with the host as its source.
    using Log = std::function<void(const QString& level, const QVariant& content)>;

    // `host` is where the sockets go and whose end stops the link; `connections`
    // holds the connection objects, which talk to `api`.
    QuibLink(QObject* host, QObject* connections, QuibHostApi* api, Log log);
    ~QuibLink() override;

    // Closes what was open, listens anew and sends the service request.
    void open(const QString& address, int udp_port);
    // Closes the sockets and the streams; the connection objects stay.
    void close();
    // One network tick: every connection's poll, one datagram, one new stream.
    void poll();
    // "" or an error text; addresses "$N", "tcp!HOST!PORT", "udp!HOST!PORT".
    QString send(const QByteArray& bytes, const QString& address);

    QList<Connection*> connections() const;
    NetInterfaceState state() const { return mState; }
    int tcp_port() const { return mTcpPort; }
    int udp_port() const { return mUdpPort; }
    QString access_point_address() const { return mAccessPointAddress; }
    // Why a quib may not reach address (the access point or a host of the
    // device's networks, send_policy.h), or "".
    QString target_problem(const QHostAddress& address) const;
    int access_point_port() const { return mAccessPointPort; }
    // The name from the scan, else the host table's, else the address.
    QString access_point_name() const;
    void set_access_point_name(const QString& name) { mAccessPointName = name; }
    void set_listen(Listen listen) { mListen = std::move(listen); }

  signals:
    // The service request went out: the host waits for a package.
    void opened();
    // No port could be opened; `message` says what to do.
    void open_failed(const QString& message);
    void closed();
    void connection_count_changed(int count);

  private:
    void accept_connection();
    void read_datagram();

    QObject* mHost;
    QObject* mConnections;
    QuibHostApi* mApi;
    Log mLog;
    Listen mListen;
    QString mGroupName;

    NetInterfaceState mState = NET_INTERFACE_STATE_CLOSED;
    QUdpSocket* mUdp = nullptr;
    QTcpServer* mTcpServer = nullptr;
    int mTcpPort = -1;
    int mUdpPort = -1;
    QString mAccessPointAddress;
    QHostAddress mAccessPointHost;
    int mAccessPointPort = 0;
    QString mAccessPointName;
    DatagramBudget mBudget;
};

} // namespace quib_host
