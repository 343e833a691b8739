#pragma once

#include "tuvi/services/widgets_service.h"
#include "widget_panels/hosts_module.h"

#include <QPointer>

namespace widget_grid {

class WidgetGridControl;
class WidgetGridModule;

// The service "widget_grid_service": the widget factories the grid editors
// offer (collected as the widgets service does), and new editors on request.
class WidgetGridService : public tuvi::services::WidgetsService {
    Q_OBJECT
  public:
    explicit WidgetGridService(WidgetGridModule* module);
    // A new grid editor of the module, or null when the module is gone.
    widget_panels::WidgetPanelTask* add_widget_grid_editor();

  private:
    QPointer<WidgetGridModule> mModule;
};

// The module "widget_grid": the main task "Widget Grids" listing the grids, one
// editor task per grid nested under it, and the service "widget_grid_service"
// that collects the widget factories the editors offer. Grid n is named by its
// number, has the port prefix "tuvi/widget_grid_" + n and lies in
// "etc/widget_grids/widget_grid_editor_" + n + ".conf".
class WidgetGridModule : public widget_panels::HostsModule {
    Q_OBJECT
  public:
    static inline const QString GRIDS_DIR = QStringLiteral("etc/widget_grids");
    static inline const QString LIST_FILE = QStringLiteral("etc/widget_grids.conf");
    static inline const QString SERVICE_NAME = QStringLiteral("widget_grid_service");

    WidgetGridModule();
    ~WidgetGridModule() override;

    void ready() override;

    // A new grid with the smallest free number, listed and shown.
    widget_panels::WidgetPanelTask* add_widget_grid_editor();
    widget_panels::WidgetPanelTask* editor(const QString& n) const { return host_task(n); }
    QObject* widget_grid_editors() const { return host_tasks(); }
    WidgetGridService* service() const { return mService; }

  private:
    QPointer<WidgetGridService> mService;
    bool mReady = false;
};

// The grid control of an editor task, or null.
WidgetGridControl* grid_of(const widget_panels::WidgetPanelTask* editor);

void register_scenes();

} // namespace widget_grid
