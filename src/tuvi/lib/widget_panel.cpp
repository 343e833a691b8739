#include "widget_panel.h"

#include "platform/meta.h"
#include "platform/node.h"
#include "widget_container.h"
#include "widget_frame.h"

namespace tuvi {

PanelHostApi::PanelHostApi(WidgetPanel* panel) : HostApiBase(panel) {}

QObject* PanelHostApi::frame_input_source(QObject* obj) const {
    return WidgetFrame::frame_above(obj);
}

WidgetPanel::WidgetPanel(QWidget* parent) : WidgetHostOf(parent) {
    setObjectName(QStringLiteral("widget_panel"));
    set_io_ports_path_prefix(QStringLiteral("tuvi/widget_panel_") +
                             QString::number(platform::instance_id(this)) + QLatin1Char('/'));
    // Made after the containers, so it outlives their widgets.
    mApi = new PanelHostApi(this);
    set_host_api(mApi);
}

QString WidgetPanel::new_widget_name(QObject*, const QVariantMap& factory) const {
    int i = 1;
    while (container_name_taken(new_widget_display_name(factory, i) + QStringLiteral("_container")))
        ++i;
    return new_widget_display_name(factory, i);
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
