#include "widget_grid_control.h"

#include "canvas_container.h"
#include "platform/end.h"
#include "platform/meta.h"
#include "platform/node.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/input_dispatch.h"
#include "tuvi/lib/widget_contract.h"

namespace widget_grid {

GridHostApi::GridHostApi(WidgetGridControl* grid) : HostApiBase(grid) {}

void GridHostApi::enable_canvas_input(QObject* obj) {
    tuvi::enable_canvas_input(obj);
}

void GridHostApi::disable_canvas_input(QObject* obj) {
    tuvi::disable_canvas_input(obj);
}

bool GridHostApi::enable_widget_frame_input(QObject* obj) {
    CanvasContainer* c = container_above(obj);
    if (!c || c->parentWidget() != (mHost ? mHost->containers_holder() : nullptr))
        return false;
    if (FrameInputBridge* bridge = c->frame_input_bridge())
        if (bridge->enable_widget_frame_input(obj))
            platform::set_meta(obj, tuvi::widget_meta::FRAME, tuvi::object_value(bridge));
    return true;
}

bool GridHostApi::disable_widget_frame_input(QObject* obj) {
    if (auto* bridge =
            qobject_cast<FrameInputBridge*>(tuvi::meta_object(obj, tuvi::widget_meta::FRAME)))
        bridge->disable_widget_frame_input(obj);
    return true;
}

WidgetGridControl::WidgetGridControl(QWidget* parent) : WidgetHost(parent) {
    setObjectName(QStringLiteral("widget_grid_control"));
    set_io_ports_path_prefix(QStringLiteral("local/widget_grid_") +
                             QString::number(platform::instance_id(this)) + QLatin1Char('/'));
    // Made after the containers, so it outlives their widgets.
    mApi = new GridHostApi(this);
    set_host_api(mApi);
}

tuvi::ContainerBase* WidgetGridControl::make_container(QWidget* parent) {
    return new CanvasContainer(parent);
}

CanvasContainer* WidgetGridControl::add_widget_container() {
    return static_cast<CanvasContainer*>(new_container());
}

CanvasContainer* WidgetGridControl::add_widget(int factory_task_id, const QPointF& position) {
    return static_cast<CanvasContainer*>(add_factory_widget(factory_task_id, position));
}

QList<CanvasContainer*> WidgetGridControl::get_widget_containers() const {
    return containers_as<CanvasContainer>();
}

CanvasContainer* WidgetGridControl::finger_container(int slot) const {
    return static_cast<CanvasContainer*>(finger(slot));
}

QString WidgetGridControl::new_widget_name(QObject*, const QVariantMap& factory) const {
    const QString base = factory.value(tuvi::factory_keys::PRODUCT_NAME)
                             .toString()
                             .toLower()
                             .replace(QLatin1Char(' '), QLatin1Char('_'));
    int i = 1;
    while (container_name_taken(base + QString::number(i) + QStringLiteral("_container")))
        ++i;
    return base + QString::number(i);
}

void WidgetGridControl::send_point(tuvi::ContainerBase* c, int slot, const QPointF& local,
                                   std::optional<bool> down) {
    if (tuvi::Canvas* canvas = static_cast<CanvasContainer*>(c)->get_widget_canvas())
        canvas->update_input(slot, c->view_point(local), down);
}

CanvasContainer* WidgetGridControl::keyboard_container() const {
    return mKeyboard;
}

void WidgetGridControl::pressed(tuvi::ContainerBase* c) {
    mKeyboard = static_cast<CanvasContainer*>(c);
}

void WidgetGridControl::key_input(const platform::InputEvent& event) {
    CanvasContainer* c = mKeyboard;
    if (!c || platform::is_ended(c))
        return;
    if (tuvi::Canvas* canvas = c->get_widget_canvas())
        canvas->send_key_event(event);
}

bool WidgetGridControl::takes_drops(const tuvi::ContainerBase* c) const {
    return c->has_view();
}

} // namespace widget_grid
