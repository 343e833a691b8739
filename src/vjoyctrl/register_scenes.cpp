#include "platform/scene_registry.h"
#include "url_handler.h"
#include "vjoy_client.h"
#include "vjoyctrl.h"

namespace vjoyctrl {

Q_LOGGING_CATEGORY(lc_vjoyctrl, "tuvi.vjoyctrl", QtWarningMsg)

void register_scenes() {
    platform::register_scene<VjoyClient>(CLIENT_SCENE);
    platform::register_scene<UrlHandler>(URL_HANDLER_SCENE);
}

} // namespace vjoyctrl
