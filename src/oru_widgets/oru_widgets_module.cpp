#include "oru_widgets_module.h"

#include "data_transfer_button.h"
#include "platform/info_file.h"
#include "platform/resource_tree.h"
#include "rlib/rlib.h"
#include "tuvi/info_files.h"
#include "tuvi/tuvi.h"
#include "widget_factory.h"

#include <QFileInfo>

namespace oru_widgets {

OruWidgetsModule::OruWidgetsModule() {
    setObjectName(QStringLiteral("oru_widgets"));
}

void OruWidgetsModule::ready() {
    if (mStarted)
        return;
    mStarted = true;
    const QString section = QStringLiteral("widget");
    const QStringList files =
        rlib::find_files(platform::ResourceTree::absolute(FOLDER), QStringLiteral("*.info"));
    for (const QString& file : files) {
        platform::InfoFile info;
        const auto err = info.load(file);
        if (err != platform::InfoFile::OK) {
            tuvi::log_error(this, tuvi::info_file_error(file, info, err));
            continue;
        }
        if (!info.has_section(section))
            continue;
        const QString rel = platform::ResourceTree::relative(file);
        const QString base = QFileInfo(rel).completeBaseName();
        const QString name = info.value(section, QStringLiteral("name"), base);
        const QString id = info.value(section, QStringLiteral("id"), base);
        QString scene = info.value(section, QStringLiteral("path"));
        if (scene.isEmpty())
            scene = rel.chopped(5); // less ".info"
        else if (scene.startsWith(QLatin1Char('/')))
            scene.remove(0, 1);
        auto* factory = new WidgetFactory(this);
        factory->setObjectName(base + QStringLiteral("_factory"));
        factory->initialize(name.isEmpty() ? base : name, ID_PREFIX + (id.isEmpty() ? base : id),
                            scene);
    }
    // The data transfer button's factory, made with the module.
    auto* button_factory = new DataTransferButtonFactory;
    button_factory->setParent(this);
    platform::make_ready(button_factory);
}

DataTransferButtonFactory::DataTransferButtonFactory() {
    setObjectName(QStringLiteral("data_transfer_button_factory"));
}

void DataTransferButtonFactory::ready() {
    if (mTask.is_published())
        return;
    mTask.publish(QStringLiteral("Data Transfer Button"), PRODUCT_ID,
                  [] { return static_cast<QObject*>(new DataTransferButton); });
}

} // namespace oru_widgets
