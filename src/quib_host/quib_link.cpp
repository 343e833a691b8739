#include "quib_link.h"

#include "connection.h"
#include "service_request.h"

#include "platform/end.h"
#include "platform/groups.h"
#include "platform/node.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/tuvi.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace quib_host {

namespace {
const QString DEBUG = QStringLiteral("debug");
const QString NOTICE = QStringLiteral("notice");
const QString ERROR = QStringLiteral("error");

QString endpoint(const QString& address, int port) {
    return address + u':' + QString::number(port);
}
} // namespace

QuibLink::QuibLink(QObject* host, QObject* connections, QuibHostApi* api, Log log)
    : mHost(host), mConnections(connections), mApi(api), mLog(std::move(log)) {
    mGroupName =
        QStringLiteral("quib_host_connections") + QString::number(platform::instance_id(host));
    mListen = [](const std::function<int(int)>& try_listen, int kind) {
        tuvi::Tuvi* c = tuvi::core();
        return c ? c->listen(try_listen, kind) : -1;
    };
}

QuibLink::~QuibLink() = default;

void QuibLink::open(const QString& address, int udp_port) {
    mLog(DEBUG, QStringLiteral("connect_to_interface(): ") + endpoint(address, udp_port));
    if (platform::is_ended(mHost))
        return;
    if (mState != NET_INTERFACE_STATE_CLOSED)
        close();
    QHostAddress host;
    if (!host.setAddress(address)) {
        mLog(ERROR,
             QStringLiteral("connect_to_interface(): Invalid access point address: ") + address);
        return;
    }
    if (udp_port <= 0 || udp_port > 65535) {
        mLog(ERROR, QStringLiteral("connect_to_interface(): Invalid access point port: ") +
                        QString::number(udp_port));
        return;
    }
    auto* server = new UnbufferedTcpServer(mHost);
    server->setObjectName(QStringLiteral("tcp_server"));
    auto* udp = new QUdpSocket(mHost);
    udp->setObjectName(QStringLiteral("udp_socket"));
    mAccessPointAddress = plain_address(host).toString();
    mAccessPointHost = plain_address(host);
    mAccessPointPort = udp_port;

    const int tcp = mListen(
        [server](int port) { return server->listen(QHostAddress::Any, quint16(port)) ? 0 : -1; },
        tuvi::Tuvi::PORT_TYPE_TCP);
    const int udp_own =
        tcp < 0
            ? -1
            : mListen(
                  [udp](int port) { return udp->bind(QHostAddress::Any, quint16(port)) ? 0 : -1; },
                  tuvi::Tuvi::PORT_TYPE_UDP);
    if (tcp < 0 || udp_own < 0) {
        mLog(ERROR, tcp < 0 ? QStringLiteral("connect_to_interface(): No free TCP port")
                            : QStringLiteral("connect_to_interface(): No free UDP port"));
        server->close();
        udp->close();
        platform::end(server);
        platform::end(udp);
        emit open_failed(QStringLiteral("Could not open the network interface: no free ") +
                         (tcp < 0 ? QStringLiteral("TCP") : QStringLiteral("UDP")) +
                         QStringLiteral(" port. Close other quib hosts, then tap Retry."));
        return;
    }
    mTcpServer = server;
    mUdp = udp;
    mTcpPort = tcp;
    mUdpPort = udp_own;
    mState = NET_INTERFACE_STATE_OPENING;
    mLog(NOTICE, QStringLiteral("Listening on TCP port ") + QString::number(mTcpPort));
    mLog(NOTICE, QStringLiteral("Listening on UDP port ") + QString::number(mUdpPort));
    mLog(NOTICE, QStringLiteral("Sending service request to\n\t") +
                     endpoint(mAccessPointAddress, mAccessPointPort));
    for (const QByteArray& datagram :
         {service_request_text(mTcpPort, mUdpPort), service_request_binary(mTcpPort, mUdpPort)})
        if (mUdp->writeDatagram(datagram, mAccessPointHost, quint16(mAccessPointPort)) !=
            datagram.size())
            mLog(ERROR, QStringLiteral("Sending the service request to ") +
                            endpoint(mAccessPointAddress, mAccessPointPort) +
                            QStringLiteral(" failed: ") + mUdp->errorString() +
                            QStringLiteral(". Check this device's network connection."));
    emit opened();
}

void QuibLink::close() {
    if (mUdp) {
        mUdp->close();
        platform::end(mUdp);
    }
    if (mTcpServer) {
        mTcpServer->close();
        platform::end(mTcpServer);
    }
    mUdp = nullptr;
    mTcpServer = nullptr;
    for (Connection* c : connections())
        c->disconnect_stream();
    mState = NET_INTERFACE_STATE_CLOSED;
    emit closed();
}

void QuibLink::poll() {
    if (mState == NET_INTERFACE_STATE_CLOSED || platform::is_ended(mHost))
        return;
    QPointer<QuibLink> self(this);
    bool removed = false;
    for (Connection* c : connections()) {
        QPointer<Connection> guard(c);
        c->poll();
        if (!self || platform::is_ended(mHost))
            return;
        if (guard && guard->parent() == mConnections && guard->peer_gone()) {
            mLog(NOTICE, QStringLiteral("Closed TCP connection from\n\t") +
                             endpoint(guard->get_remote_address(), guard->get_remote_port()));
            platform::end(guard);
            removed = true;
        }
    }
    if (removed)
        emit connection_count_changed(int(connections().size()));
    read_datagram();
    accept_connection();
}

void QuibLink::read_datagram() {
    if (!mUdp || !mUdp->hasPendingDatagrams())
        return;
    QHostAddress from;
    quint16 port = 0;
    const qint64 size = mUdp->pendingDatagramSize();
    QByteArray datagram(int(std::max<qint64>(size, 0)), Qt::Uninitialized);
    const qint64 got = mUdp->readDatagram(datagram.data(), datagram.size(), &from, &port);
    mLog(DEBUG, QStringLiteral("_network_poll(): datagram of ") + QString::number(got) +
                    QStringLiteral(" bytes from ") +
                    endpoint(plain_address(from).toString(), port) + QStringLiteral(", dropped"));
}

void QuibLink::accept_connection() {
    if (!mTcpServer || !mTcpServer->hasPendingConnections())
        return;
    QTcpSocket* stream = mTcpServer->nextPendingConnection();
    if (!stream)
        return;
    const QHostAddress peer = plain_address(stream->peerAddress());
    const QString from = endpoint(peer.toString(), stream->peerPort());
    if (peer != mAccessPointHost) {
        stream->abort();
        platform::end(stream);
        return;
    }
    if (connections().size() >= MAX_CONNECTIONS) {
        mLog(NOTICE, QStringLiteral("Refused TCP connection from\n\t") + from +
                         QStringLiteral(": ") + QString::number(MAX_CONNECTIONS) +
                         QStringLiteral(" connections open"));
        stream->abort();
        platform::end(stream);
        return;
    }
    mLog(NOTICE, QStringLiteral("New tcp connection from ") + from);
    auto* connection = new Connection(mConnections);
    connection->initialize(mApi, stream);
    platform::add_to_group(connection, mGroupName);
    emit connection_count_changed(int(connections().size()));
    mLog(NOTICE, QStringLiteral("Accepted TCP connection from\n\t") + from);
    if (mState == NET_INTERFACE_STATE_OPENING)
        mState = NET_INTERFACE_STATE_OPEN;
}

QList<Connection*> QuibLink::connections() const {
    QList<Connection*> out;
    for (QObject* child : mConnections->children())
        if (auto* c = qobject_cast<Connection*>(child))
            out << c;
    return out;
}

QString QuibLink::access_point_name() const {
    if (!mAccessPointName.isEmpty())
        return mAccessPointName;
    if (auto* c = tuvi::core())
        if (auto* info = qobject_cast<tuvi::services::HostInfoService*>(
                c->get_service(QStringLiteral("host_info_service"))))
            return info->get_host_name(mAccessPointAddress);
    return {};
}

QString QuibLink::target_problem(const QHostAddress& address) const {
    return send_target_problem(address, mAccessPointHost, own_networks());
}

QString QuibLink::send(const QByteArray& bytes, const QString& address) {
    const SendAddress target = parse_send_address(address);
    const QList<Connection*> all = connections();
    switch (target.kind) {
    case SendAddress::Kind::Invalid:
        return target.error;
    case SendAddress::Kind::Connection:
        if (target.index >= all.size())
            return address + QStringLiteral(": connection not found");
        all[target.index]->send_data(bytes);
        return {};
    case SendAddress::Kind::Tcp:
        for (Connection* c : all)
            if (c->get_remote_address_string() == address) {
                c->send_data(bytes);
                return {};
            }
        return QStringLiteral("connection ") + address + QStringLiteral(" not found");
    case SendAddress::Kind::Udp:
        break;
    }
    QHostAddress host;
    if (target.host.startsWith(u'$')) {
        if (target.index < 0 || target.index >= all.size())
            return target.host + QStringLiteral(": host not found");
        host = all[target.index]->remote_host_address();
    } else if (!host.setAddress(target.host)) {
        return target.host + QStringLiteral(": host not found");
    }
    if (target.port < 0)
        return address + QStringLiteral(": invalid port");
    if (!mUdp)
        return address + QStringLiteral(": network interface closed");
    if (const QString problem = target_problem(host); !problem.isEmpty()) {
        const QString refused = address + QStringLiteral(": ") + problem;
        mLog(ERROR, QStringLiteral("send() refused: ") + refused);
        return refused;
    }
    if (!mBudget.take()) {
        const QString refused = address + QStringLiteral(": more than 100 datagrams per second");
        if (mBudget.first_refusal())
            mLog(ERROR, QStringLiteral("send() refused: ") + refused);
        return refused;
    }
    if (mUdp->writeDatagram(bytes, host, quint16(target.port)) != bytes.size())
        return address + QStringLiteral(": ") + mUdp->errorString();
    return {};
}

} // namespace quib_host
