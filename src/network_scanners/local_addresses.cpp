#include "local_addresses.h"

#include <QNetworkInterface>

namespace network_scanners {

namespace {
LocalNetwork& source() {
    static LocalNetwork s;
    return s;
}
} // namespace

QStringList local_addresses() {
    if (source().addresses)
        return source().addresses();
    QStringList out;
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    for (const QHostAddress& a : all)
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            out << a.toString();
    return out;
}

QList<QHostAddress> local_broadcast_addresses() {
    if (source().broadcasts)
        return source().broadcasts();
    QList<QHostAddress> out;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry& e : entries)
            if (!e.broadcast().isNull())
                out << e.broadcast();
    }
    return out;
}

void set_local_network(LocalNetwork s) { source() = std::move(s); }

} // namespace network_scanners
