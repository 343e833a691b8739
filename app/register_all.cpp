#include "register_all.h"

#include "network_scanners/network_scanners.h"
#include "tuvi/lib/lib.h"
#include "tuvi/lib/root_view.h"
#include "tuvi/logger/logger_module.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/wm/demo_tasks.h"
#include "tuvi/wm/window_manager.h"
#include "tuvi/tuvi.h"
#include "vjoyctrl/vjoyctrl.h"

#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace tuvi_app {

void register_all_scenes() {
    tuvi::register_scenes();
    tuvi::lib::register_scenes();
    tuvi::register_wm_scenes();
    tuvi::register_logger_scenes();
    tuvi::services::register_scenes();
    network_scanners::register_scenes();
    vjoyctrl::register_scenes();
}

QWidget* make_top_level_view() {
    auto* view = new tuvi::RootView;
    view->setWindowTitle(QStringLiteral("tuvi"));
    view->fit_to_screen(QSize(1280, 800));
    // Debug hooks for looking at the shell and measuring it:
    // TUVI_REPORT_FIRST_PAINT=1 prints "first_paint" on the first painted frame,
    // TUVI_DEBUG_SPAWN=logger,... spawns modules and TUVI_DEBUG_DEMO_TASKS=N adds
    // demo tasks after start-up; TUVI_DEBUG_SHOW_TASK=ID shows that task then.
    if (qEnvironmentVariableIntValue("TUVI_REPORT_FIRST_PAINT"))
        QObject::connect(view, &tuvi::RootView::first_paint, [] {
            std::fprintf(stderr, "first_paint\n");
            std::fflush(stderr);
        });
    const QStringList spawn = qEnvironmentVariable("TUVI_DEBUG_SPAWN").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int demos = qEnvironmentVariableIntValue("TUVI_DEBUG_DEMO_TASKS");
    if (!spawn.isEmpty() || demos > 0)
        QTimer::singleShot(0, view, [spawn, demos] {
            auto* core = tuvi::core();
            if (!core)
                return;
            for (int i = 1; i <= demos; ++i)
                tuvi::add_demo_task(i);
            for (const QString& name : spawn)
                core->spawn_module(name);
            core->log_notice(core, QStringLiteral("Debug start-up: ") + spawn.join(QStringLiteral(", ")));
            core->log_debug(core->gui(), QVariantList{QStringLiteral("tasks"), core->get_task_list().size()});
            core->log_error(core, QStringLiteral("Demo error entry <shown as text>"));
            if (const int show = qEnvironmentVariableIntValue("TUVI_DEBUG_SHOW_TASK"); show > 0)
                if (auto* wm = qobject_cast<tuvi::WindowManager*>(core->gui()))
                    wm->show_task(show);
        });
    return view;
}

} // namespace tuvi_app
