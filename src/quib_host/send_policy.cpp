#include "send_policy.h"

#include <QNetworkInterface>

namespace quib_host {

namespace {
// The address itself for IPv4-mapped IPv6 addresses too.
QHostAddress plain(const QHostAddress& a) {
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

// The all-ones host part of an IPv4 subnet.
bool is_subnet_broadcast(const QHostAddress& target, const QNetworkAddressEntry& e) {
    if (target.protocol() != QAbstractSocket::IPv4Protocol || e.prefixLength() >= 31)
        return false;
    const quint32 mask = e.prefixLength() <= 0 ? 0 : ~quint32(0) << (32 - e.prefixLength());
    return (target.toIPv4Address() | mask) == ~quint32(0);
}
} // namespace

QString send_target_problem(const QHostAddress& raw_target, const QHostAddress& access_point,
                            const QList<QNetworkAddressEntry>& own) {
    const QHostAddress target = plain(raw_target);
    if (target.isNull())
        return QStringLiteral("no such host");
    if (target.isMulticast())
        return QStringLiteral("multicast address");
    if (target.isBroadcast())
        return QStringLiteral("broadcast address");
    for (const QNetworkAddressEntry& e : own) {
        const QHostAddress ip = plain(e.ip());
        if (ip.protocol() != target.protocol() || e.prefixLength() < 0)
            continue;
        if (!target.isInSubnet(ip, e.prefixLength()))
            continue;
        if (target == plain(e.broadcast()) || is_subnet_broadcast(target, e))
            return QStringLiteral("broadcast address");
        return QString();
    }
    if (!access_point.isNull() && target == plain(access_point))
        return QString();
    return QStringLiteral("not a host of the device's networks");
}

QList<QNetworkAddressEntry> own_networks() {
    QList<QNetworkAddressEntry> out;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces)
        if (i.flags().testFlag(QNetworkInterface::IsUp))
            out += i.addressEntries();
    return out;
}

bool DatagramBudget::take() {
    if (!mWindow.isValid() || mWindow.elapsed() >= 1000) {
        mWindow.start();
        mSent = 0;
        mRefused = 0;
    }
    if (mSent >= mPerSecond) {
        ++mRefused;
        return false;
    }
    ++mSent;
    return true;
}

} // namespace quib_host
