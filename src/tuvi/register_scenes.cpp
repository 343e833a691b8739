#include "platform/scene_registry.h"
#include "startup.h"
#include "tuvi.h"
#include "url_handler_service.h"

namespace tuvi {

void register_scenes() {
    platform::register_scene<UrlHandlerService>(scenes::URL_HANDLER_SERVICE);
    platform::register_scene<Startup>(QStringLiteral("tuvi/startup"));
}

} // namespace tuvi
