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

QObject* GridHostApi::frame_input_source(QObject* obj) const {
    CanvasContainer* c = container_above(obj);
    if (!c || !mHost || c->parentWidget() != mHost->containers_holder())
        return nullptr;
    return c->frame_input_bridge();
}

WidgetGridControl::WidgetGridControl(QWidget* parent) : WidgetHostOf(parent) {
    setObjectName(QStringLiteral("widget_grid_control"));
    set_io_ports_path_prefix(QStringLiteral("local/widget_grid_") +
                             QString::number(platform::instance_id(this)) + QLatin1Char('/'));
    // Made after the containers, so it outlives their widgets.
    mApi = new GridHostApi(this);
    set_host_api(mApi);
}

QString WidgetGridControl::new_widget_name(QObject*, const QVariantMap& factory) const {
    int i = 1;
    while (container_name_taken(tuvi::new_widget_display_name(factory, i) +
                                QStringLiteral("_container")))
        ++i;
    return tuvi::new_widget_display_name(factory, i);
}

void WidgetGridControl::send_point(tuvi::ContainerBase* c, int slot, const QPointF& local,
                                   std::optional<bool> down) {
    if (tuvi::Canvas* canvas = static_cast<CanvasContainer*>(c)->get_widget_canvas())
        canvas->update_input(slot, c->view_point(local), down);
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
