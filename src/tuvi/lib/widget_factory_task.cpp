#include "widget_factory_task.h"

#include "tuvi/tuvi.h"
#include "widget_contract.h"

namespace tuvi {

WidgetFactoryTask::~WidgetFactoryTask() {
    reset();
}

bool WidgetFactoryTask::publish(const QString& product_name, const QString& product_id,
                                Create create, const QString& display_name) {
    Tuvi* c = core();
    if (!c || is_published())
        return false;
    const auto func = platform::FuncRef::make(
        [create = std::move(create)]() -> QObject* { return create ? create() : nullptr; });
    QVariantMap props{{task_keys::TYPE, factory_keys::WIDGET_FACTORY},
                      {factory_keys::PRODUCT_NAME, product_name},
                      {factory_keys::PRODUCT_ID, product_id},
                      {factory_keys::CREATE_WIDGET_FUNC, func.to_variant()}};
    if (!display_name.isEmpty())
        props.insert(factory_keys::DISPLAY_NAME, display_name);
    mId = c->add_task(props);
    mCore = c;
    return mId >= 0;
}

bool WidgetFactoryTask::is_published() const {
    return mCore && mCore->get_task(mId);
}

void WidgetFactoryTask::reset() {
    if (mCore && mId >= 0)
        mCore->remove_task(mId);
    mId = -1;
    mCore = nullptr;
}

} // namespace tuvi
