#include "register_all.h"

#include "debug_hooks.h"

#include "network_scanners/network_scanners.h"
#include "orvel_vnc/orvel_vnc.h"
#include "remote_connector/remote_connector.h"
#include "tuvi/lib/root_view.h"
#include "tuvi/logger/logger_module.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/tuvi.h"
#include "tuvi/wm/window_manager.h"
#include "vjoyctrl/vjoyctrl.h"

#include <QWidget>

namespace tuvi_app {

void register_all_scenes() {
    tuvi::register_scenes();
    tuvi::register_wm_scenes();
    tuvi::register_logger_scenes();
    tuvi::services::register_scenes();
    network_scanners::register_scenes();
    vjoyctrl::register_scenes();
    orvel_vnc::register_scenes();
    remote_connector::register_scenes();
}

QWidget* make_top_level_view() {
    auto* view = new tuvi::RootView;
    view->setWindowTitle(QStringLiteral("tuvi"));
    view->fit_to_screen(QSize(1280, 800));
    install_debug_hooks(view);
    return view;
}

} // namespace tuvi_app
