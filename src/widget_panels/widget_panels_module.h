#pragma once

#include "hosts_module.h"

namespace widget_panels {

// The module "widget_panels": the main task "Widget Panels" and one task object
// per listed panel.
class WidgetPanelsModule : public HostsModule {
    Q_OBJECT
  public:
    WidgetPanelsModule();

    WidgetPanelTask* show_widget_panel(const QString& id, const QString& label, bool shown = true) {
        return show_host(id, label, shown);
    }
    void hide_widget_panel(const QString& id) { hide_host(id); }
    WidgetPanelTask* panel_task(const QString& id) const { return host_task(id); }
    QObject* widget_panel_tasks() const { return host_tasks(); }
};

void register_scenes();

} // namespace widget_panels
