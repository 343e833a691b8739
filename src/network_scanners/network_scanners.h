#pragma once

#include <QString>

namespace network_scanners {

namespace scenes {
inline const QString SERVICE = QStringLiteral("network_scanners/network_scanner_service");
inline const QString RFB_SERVER_SCANNER = QStringLiteral("network_scanners/rfb_server_scanner/rfb_server_scanner");
inline const QString RFB_HOST_SCANNER = QStringLiteral("network_scanners/rfb_server_scanner/host_scanner");
inline const QString TCP_PORT_TESTER = QStringLiteral("network_scanners/rfb_server_scanner/tcp_port_tester");
inline const QString VJOY_SERVER_SCANNER = QStringLiteral("network_scanners/vjoy_server_scanner/vjoy_server_scanner");
inline const QString QUIBHOST_AP_SCANNER = QStringLiteral("network_scanners/quibhost_ap_scanner/quibhost_ap_scanner");
} // namespace scenes

// Registers the scanner service and the scanners in the scene registry.
void register_scenes();

} // namespace network_scanners
