#include "debug_hooks.h"

#include "state_dump.h"

#include "tuvi/lib/root_view.h"
#include "tuvi/tuvi.h"
#include "tuvi/wm/demo_tasks.h"
#include "tuvi/wm/window_manager.h"

#include <QTimer>
#include <cstdio>

namespace tuvi_app {

void install_debug_hooks(tuvi::RootView* view) {
    if (qEnvironmentVariableIntValue("TUVI_REPORT_FIRST_PAINT"))
        QObject::connect(view, &tuvi::RootView::first_paint, [] {
            std::fprintf(stderr, "first_paint\n");
            std::fflush(stderr);
        });
    if (const QString state_file = qEnvironmentVariable("TUVI_DEBUG_STATE_FILE");
        !state_file.isEmpty())
        install_state_dump(view, state_file);
    const QStringList spawn =
        qEnvironmentVariable("TUVI_DEBUG_SPAWN").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int demos = qEnvironmentVariableIntValue("TUVI_DEBUG_DEMO_TASKS");
    if (spawn.isEmpty() && demos <= 0)
        return;
    QTimer::singleShot(0, view, [spawn, demos] {
        auto* core = tuvi::core();
        if (!core)
            return;
        for (int i = 1; i <= demos; ++i)
            tuvi::add_demo_task(i);
        for (const QString& name : spawn)
            core->spawn_module(name);
        if (const int show = qEnvironmentVariableIntValue("TUVI_DEBUG_SHOW_TASK"); show > 0)
            if (auto* wm = qobject_cast<tuvi::WindowManager*>(core->gui()))
                wm->show_task(show);
    });
}

} // namespace tuvi_app
