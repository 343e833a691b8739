#include "platform/scene_registry.h"
#include "quib_host.h"
#include "quib_host_module.h"
#include "url_handler.h"

namespace quib_host {

Q_LOGGING_CATEGORY(lc_quib_host, "tuvi.quib_host", QtWarningMsg)

void register_scenes() {
    platform::register_scene<QuibHostModule>(MODULE_SCENE);
    platform::register_scene<UrlHandler>(URL_HANDLER_SCENE);
}

} // namespace quib_host
