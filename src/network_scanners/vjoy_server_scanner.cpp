#include "vjoy_server_scanner.h"

#include "local_addresses.h"
#include "platform/icons.h"

namespace network_scanners {

VjoyServerScanner::VjoyServerScanner() : UdpScanner(discovery_ports().vjoy_server) {
    setObjectName(QStringLiteral("vjoy_server_scanner"));
    mIcon = platform::load_icon(
        QStringLiteral("network_scanners/vjoy_server_scanner/vjoy_server_scanner.svg"));
}

void VjoyServerScanner::handle_datagram(const QByteArray& data, const QHostAddress& address,
                                        quint16 port) {
    const QString text = discovery::datagram_text(data);
    if (!discovery::is_vjoy_announcement(text))
        return;
    const QString id = discovery::source_id(address, port);
    if (mSources.contains(id) || !mSources.insert(id))
        return;
    const auto announcement = discovery::parse_vjoy_announcement(text);
    if (!announcement)
        return;
    emit service_discovered(
        discovery::vjoy_record(discovery::address_text(address), *announcement, mIcon));
}

} // namespace network_scanners
