#include "orvel_vnc.h"
#include "orvel_vnc_module.h"
#include "platform/scene_registry.h"
#include "url_handler.h"

namespace orvel_vnc {

Q_LOGGING_CATEGORY(lc_vnc, "tuvi.orvel_vnc", QtWarningMsg)

void register_scenes() {
    platform::register_scene<OrvelVncModule>(MODULE_SCENE);
    platform::register_scene<UrlHandler>(URL_HANDLER_SCENE);
}

} // namespace orvel_vnc
