#pragma once

#include "discovery.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QStringList>
#include <functional>

// The device's local addresses and networks, and the discovery ports, through
// seams so tests inject their own.
namespace network_scanners {

struct LocalNetwork {
    // IPv4 addresses of the device, as text.
    std::function<QStringList()> addresses;
    // The device's IPv4 networks: its address on each, with netmask and broadcast.
    std::function<QList<QNetworkAddressEntry>()> networks;
};

QStringList local_addresses();
QList<QNetworkAddressEntry> local_networks();

// Replaces the platform's lists; an empty function restores the platform's one.
void set_local_network(LocalNetwork source);

// The UDP ports the discovery scanners listen on; 0 takes any free port.
struct DiscoveryPorts {
    quint16 quib_ap = discovery::QUIB_AP_PORT;
    quint16 vjoy_server = discovery::VJOY_SERVER_PORT;
};

DiscoveryPorts discovery_ports();
// Scanners made afterwards listen on these ports; {} restores the defaults.
void set_discovery_ports(DiscoveryPorts ports);

} // namespace network_scanners
