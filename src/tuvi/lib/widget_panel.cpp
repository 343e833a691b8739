#include "widget_panel.h"

#include "platform/meta.h"
#include "platform/node.h"
#include "widget_container.h"
#include "widget_frame.h"

namespace tuvi {

PanelHostApi::PanelHostApi(WidgetPanel* panel) : HostApiBase(panel) {}

bool PanelHostApi::enable_widget_frame_input(QObject* obj) {
    WidgetFrame* frame = WidgetFrame::frame_above(obj);
    if (!frame)
        return false;
    if (frame->enable_widget_frame_input(obj))
        platform::set_meta(obj, widget_meta::FRAME, object_value(frame));
    return true;
}

bool PanelHostApi::disable_widget_frame_input(QObject* obj) {
    if (auto* frame = qobject_cast<WidgetFrame*>(meta_object(obj, widget_meta::FRAME)))
        frame->disable_widget_frame_input(obj);
    return true;
}

WidgetPanel::WidgetPanel(QWidget* parent) : WidgetHost(parent) {
    setObjectName(QStringLiteral("widget_panel"));
    set_io_ports_path_prefix(QStringLiteral("tuvi/widget_panel_") +
                             QString::number(platform::instance_id(this)) + QLatin1Char('/'));
    // Made after the containers, so it outlives their widgets.
    mApi = new PanelHostApi(this);
    set_host_api(mApi);
}

ContainerBase* WidgetPanel::make_container(QWidget* parent) {
    return new WidgetContainer(parent);
}

WidgetContainer* WidgetPanel::add_widget_container() {
    return static_cast<WidgetContainer*>(new_container());
}

WidgetContainer* WidgetPanel::add_widget(int factory_task_id, const QPointF& position) {
    return static_cast<WidgetContainer*>(add_factory_widget(factory_task_id, position));
}

QList<WidgetContainer*> WidgetPanel::get_widget_containers() const {
    return containers_as<WidgetContainer>();
}

WidgetContainer* WidgetPanel::finger_container(int slot) const {
    return static_cast<WidgetContainer*>(finger(slot));
}

QString WidgetPanel::new_widget_name(QObject* widget, const QVariantMap&) const {
    const QString base = widget->objectName();
    int i = 1;
    while (container_name_taken(base + QLatin1Char('.') + QString::number(i) +
                                QStringLiteral("_container")))
        ++i;
    return base + QLatin1Char('.') + QString::number(i);
}

QPointF frame_point(const WidgetContainer* container, const QPointF& panel_pos) {
    return container->view_point(panel_pos);
}

void WidgetPanel::send_point(ContainerBase* c, int slot, const QPointF& local,
                             std::optional<bool> down) {
    auto* container = static_cast<WidgetContainer*>(c);
    container->get_widget_frame()->update_input(slot, frame_point(container, local), down);
}

} // namespace tuvi
