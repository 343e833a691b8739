#pragma once

#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <functional>

// The device's local addresses, through a seam so tests inject their own.
namespace network_scanners {

struct LocalNetwork {
    // IPv4 addresses of the device, as text.
    std::function<QStringList()> addresses;
    // Broadcast addresses of the device's IPv4 networks.
    std::function<QList<QHostAddress>()> broadcasts;
};

QStringList local_addresses();
QList<QHostAddress> local_broadcast_addresses();

// Replaces the platform's lists; an empty function restores the platform's one.
void set_local_network(LocalNetwork source);

} // namespace network_scanners
