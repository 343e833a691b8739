#include "network_scanner_service.h"
#include "network_scanners.h"
#include "platform/scene_registry.h"
#include "quibhost_ap_scanner.h"
#include "rfb_host_scanner.h"
#include "rfb_server_scanner.h"
#include "tcp_port_tester.h"
#include "vjoy_server_scanner.h"

namespace network_scanners {

void register_scenes() {
    platform::register_scene<NetworkScannerService>(scenes::SERVICE);
    platform::register_scene<RfbServerScanner>(scenes::RFB_SERVER_SCANNER);
    platform::register_scene<RfbHostScanner>(scenes::RFB_HOST_SCANNER);
    platform::register_scene<TcpPortTester>(scenes::TCP_PORT_TESTER);
    platform::register_scene<VjoyServerScanner>(scenes::VJOY_SERVER_SCANNER);
    platform::register_scene<QuibhostApScanner>(scenes::QUIBHOST_AP_SCANNER);
}

} // namespace network_scanners
