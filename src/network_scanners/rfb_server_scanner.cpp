#include "rfb_server_scanner.h"

#include "discovery.h"
#include "local_addresses.h"
#include "rfb_host_scanner.h"

namespace network_scanners {

RfbServerScanner::RfbServerScanner() {
    setObjectName(QStringLiteral("rfb_server_scanner"));
    mHosts = new QObject(this);
    mHosts->setObjectName(QStringLiteral("hosts"));
}

void RfbServerScanner::ready() {
    const QStringList hosts = discovery::rfb_scan_hosts(local_addresses());
    for (const QString& address : hosts) {
        auto* host = new RfbHostScanner;
        host->setObjectName(address);
        host->setParent(mHosts);
        connect(host, &RfbHostScanner::service_discovered, this, &Scanner::service_discovered);
        host->scan_host(address);
    }
}

} // namespace network_scanners
