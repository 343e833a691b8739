#include "url_handler_service.h"

#include "platform/info_file.h"
#include "platform/resource_tree.h"
#include "platform/scene_registry.h"
#include "rlib/rlib.h"
#include "tuvi.h"

namespace tuvi {

UrlHandlerService::UrlHandlerService() { setObjectName(QStringLiteral("url_handler_service")); }

void UrlHandlerService::ready() {
    Tuvi* c = core();
    const QStringList files = rlib::find_files(platform::ResourceTree::root(), QStringLiteral("*.info"));
    for (const QString& file : files) {
        platform::InfoFile info;
        const auto err = info.load(file);
        if (err != platform::InfoFile::OK) {
            if (c)
                c->log_error(c, QStringLiteral("Error reading info file ") + file + QStringLiteral(": ") +
                                    QString::number(int(err)));
            continue;
        }
        if (!info.has_section(QStringLiteral("url_handler")))
            continue;
        QString scene = info.value(QStringLiteral("url_handler"), QStringLiteral("path"));
        if (scene.isEmpty())
            scene = platform::ResourceTree::relative(file).chopped(5); // less ".info"
        else if (scene.startsWith(QLatin1Char('/')))
            scene.remove(0, 1);
        QObject* handler = platform::SceneRegistry::instance(scene);
        if (!handler)
            continue;
        handler->setParent(this);
        platform::make_ready(handler);
    }
}

} // namespace tuvi
