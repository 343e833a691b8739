#include "access_point.h"

#include "network_scanners/discovery.h"
#include "platform/end.h"
#include "quib_host/service_request.h"

#include <QNetworkInterface>
#include <QTcpSocket>

namespace quib_serve {

namespace discovery = network_scanners::discovery;

AccessPoint::AccessPoint(AccessPointOptions options, QObject* parent)
    : QObject(parent), mOptions(std::move(options)) {
    mClock.start();
    mHeartbeat.setInterval(HEARTBEAT_MS);
    connect(&mHeartbeat, &QTimer::timeout, this, &AccessPoint::heartbeat);
    connect(&mSocket, &QUdpSocket::readyRead, this, &AccessPoint::read_datagrams);
    mPush.setInterval(PUSH_TICK_MS);
    connect(&mPush, &QTimer::timeout, this, &AccessPoint::push);
}

AccessPoint::~AccessPoint() {
    for (const Host& h : std::as_const(mHosts))
        delete h.socket;
}

bool AccessPoint::start(QString* error) {
    if (!mSocket.bind(QHostAddress::AnyIPv4, mOptions.port)) {
        if (error)
            *error = QStringLiteral("cannot listen on UDP port %1: %2")
                         .arg(mOptions.port)
                         .arg(mSocket.errorString());
        return false;
    }
    mHeartbeat.start();
    heartbeat();
    return true;
}

QString AccessPoint::text(const QHostAddress& address, quint16 port) {
    return discovery::address_text(address) + QLatin1Char(':') + QString::number(port);
}

QList<Target> AccessPoint::heartbeat_targets() {
    if (!mOptions.announce_to.isEmpty())
        return mOptions.announce_to;
    QList<Target> out;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack) || !(flags & QNetworkInterface::CanBroadcast))
            continue;
        const QList<QNetworkAddressEntry> entries = i.addressEntries();
        for (const QNetworkAddressEntry& e : entries)
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.broadcast().isNull())
                out << Target{e.broadcast(), discovery::QUIB_AP_PORT};
    }
    return out;
}

void AccessPoint::heartbeat() {
    const QList<Target> targets = heartbeat_targets();
    if (targets.isEmpty() && !mWarnedNoNetwork) {
        mWarnedNoNetwork = true;
        emit status(QStringLiteral("no IPv4 network to broadcast on; give --announce-to"));
    }
    const QByteArray beat = discovery::heartbeat();
    for (const Target& t : targets)
        mSocket.writeDatagram(beat, t.address, t.port);
}

void AccessPoint::read_datagrams() {
    // At most a few hundred per wake-up; the rest wait for the next readyRead.
    for (int n = 0; n < 256 && mSocket.hasPendingDatagrams(); ++n) {
        QHostAddress from;
        quint16 port = 0;
        QByteArray data(int(qMax<qint64>(mSocket.pendingDatagramSize(), 0)), '\0');
        const qint64 got = mSocket.readDatagram(data.data(), data.size(), &from, &port);
        if (got < 0)
            continue;
        data.truncate(int(got));
        if (discovery::is_service_info_request(data)) {
            answer_info_request(from, port);
        } else if (const auto request = quib_host::parse_service_request(data)) {
            open_host(from, request->tcp_port);
        }
    }
}

void AccessPoint::answer_info_request(const QHostAddress& from, quint16 port) {
    const QString source = text(from, port);
    const qint64 now = mClock.elapsed();
    const auto last = mInfoAnswered.constFind(source);
    if (last != mInfoAnswered.constEnd() && now - *last < HEARTBEAT_MS)
        return;
    if (mInfoAnswered.size() > 1024)
        mInfoAnswered.clear();
    mInfoAnswered.insert(source, now);
    mSocket.writeDatagram(
        discovery::service_message(mOptions.host_name, mOptions.desc, mOptions.icon_base64), from,
        port);
    emit status(QStringLiteral("service info sent to ") + source);
}

void AccessPoint::open_host(const QHostAddress& address, quint16 tcp_port) {
    for (const Host& h : std::as_const(mHosts))
        if (h.address.isEqual(address) && h.port == tcp_port)
            return; // the other form of the same request, or a host already served
    const QString peer = text(address, tcp_port);
    if (mHosts.size() >= MAX_HOSTS) {
        emit status(QStringLiteral("service request from ") + peer +
                    QStringLiteral(" ignored: %1 hosts already").arg(MAX_HOSTS));
        return;
    }
    emit status(QStringLiteral("service request: connecting to ") + peer);
    auto* socket = new QTcpSocket;
    Host added;
    added.socket = socket;
    added.address = address;
    added.port = tcp_port;
    mHosts << added;
    connect(socket, &QTcpSocket::connected, this, [this, socket, peer] {
        Host* h = host_of(socket);
        if (!h)
            return;
        h->connected = true;
        const QByteArray& package = mOptions.package;
        socket->write("/load_quib " + QByteArray::number(package.size()) + '\n');
        h->pushed = 0;
        emit status(QStringLiteral("connected to ") + peer);
        push();
        if (mOptions.rate > 0 && !mPush.isActive())
            mPush.start();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const QByteArray chunk = socket->readAll();
        if (!chunk.isEmpty())
            emit received(chunk);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, peer] {
        drop_host(socket, peer + QStringLiteral(" closed the connection"));
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket, peer] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            drop_host(socket, peer + QStringLiteral(": ") + socket->errorString());
    });
    socket->connectToHost(address, tcp_port);
}

AccessPoint::Host* AccessPoint::host_of(QTcpSocket* socket) {
    for (Host& h : mHosts)
        if (h.socket == socket)
            return &h;
    return nullptr;
}

void AccessPoint::push() {
    const QByteArray& package = mOptions.package;
    // A tick's share of the rate, at least one byte.
    const qsizetype slice = mOptions.rate > 0
                                ? qMax<qsizetype>(1, qsizetype(mOptions.rate) * PUSH_TICK_MS / 1000)
                                : package.size();
    bool pending = false;
    for (Host& h : mHosts) {
        if (!h.connected || h.pushed < 0 || h.pushed >= package.size())
            continue;
        const qsizetype n = qMin(slice, package.size() - h.pushed);
        h.socket->write(package.constData() + h.pushed, n);
        h.pushed += n;
        if (h.pushed < package.size()) {
            pending = true;
            continue;
        }
        emit status(QStringLiteral("package of %1 bytes sent to ").arg(package.size()) +
                    text(h.address, h.port));
        h.socket->write(h.queued);
        h.queued.clear();
    }
    if (!pending)
        mPush.stop();
}

void AccessPoint::drop_host(QTcpSocket* socket, const QString& why) {
    for (qsizetype i = 0; i < mHosts.size(); ++i) {
        if (mHosts[i].socket != socket)
            continue;
        mHosts.removeAt(i);
        emit status(why);
        socket->disconnect(this);
        platform::end(socket);
        return;
    }
}

int AccessPoint::send_line(const QByteArray& line) {
    int n = 0;
    for (Host& h : mHosts) {
        if (!h.connected)
            continue;
        // Not into the middle of the package.
        if (h.pushed < mOptions.package.size()) {
            if (h.queued.size() > MAX_QUEUED)
                continue;
            h.queued += line + '\n';
        } else
            h.socket->write(line + '\n');
        ++n;
    }
    return n;
}

} // namespace quib_serve
