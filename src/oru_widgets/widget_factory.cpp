#include "widget_factory.h"

#include "rlib/rlib.h"

#include <QPointer>

namespace oru_widgets {

void WidgetFactory::initialize(const QString& product_name, const QString& product_id,
                               const QString& scene_path) {
    if (mInitialized)
        return;
    mInitialized = true;
    mScenePath = scene_path;
    mTask.publish(product_name, product_id, [self = QPointer<WidgetFactory>(this)]() -> QObject* {
        return self ? self->create_widget() : nullptr;
    });
}

QObject* WidgetFactory::create_widget() const {
    return rlib::instance_scene(mScenePath);
}

} // namespace oru_widgets
