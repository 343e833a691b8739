#include "local_addresses.h"

#include <QNetworkInterface>

namespace network_scanners {

namespace {
LocalNetwork& source() {
    static LocalNetwork s;
    return s;
}
DiscoveryPorts& ports() {
    static DiscoveryPorts p;
    return p;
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

QList<QNetworkAddressEntry> local_networks() {
    if (source().networks)
        return source().networks();
    QList<QNetworkAddressEntry> out;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        if (!(iface.flags() & QNetworkInterface::IsUp))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry& e : entries)
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                out << e;
    }
    return out;
}

void set_local_network(LocalNetwork s) {
    source() = std::move(s);
}

DiscoveryPorts discovery_ports() {
    return ports();
}

void set_discovery_ports(DiscoveryPorts p) {
    ports() = p;
}

} // namespace network_scanners
