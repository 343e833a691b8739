#include "platform/scene_registry.h"
#include "remote_connector.h"
#include "remote_connector_module.h"

namespace remote_connector {

Q_LOGGING_CATEGORY(lc_remote, "tuvi.remote_connector")

void register_scenes() {
    platform::register_scene<RemoteConnectorModule>(MODULE_SCENE);
}

} // namespace remote_connector
