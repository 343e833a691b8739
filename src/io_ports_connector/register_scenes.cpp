#include "io_ports_connector.h"
#include "io_ports_connector_module.h"
#include "platform/scene_registry.h"

namespace io_ports_connector {

Q_LOGGING_CATEGORY(lc_connector, "tuvi.io_ports_connector", QtWarningMsg)

void register_scenes() {
    platform::register_scene<IoPortsConnectorModule>(MODULE_SCENE);
}

} // namespace io_ports_connector
