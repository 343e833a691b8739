#include "url_handler_service.h"

#include "info_files.h"
#include "platform/scene_registry.h"
#include "tuvi.h"

namespace tuvi {

UrlHandlerService::UrlHandlerService() { setObjectName(QStringLiteral("url_handler_service")); }

void UrlHandlerService::ready() {
    for_each_info_file(core(), [this](const QString& file, const platform::InfoFile& info) {
        if (!info.has_section(QStringLiteral("url_handler")))
            return;
        QObject* handler =
            platform::SceneRegistry::instance(section_scene_path(file, info, QStringLiteral("url_handler")));
        if (!handler)
            return;
        handler->setParent(this);
        platform::make_ready(handler);
    });
}

} // namespace tuvi
