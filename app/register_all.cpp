#include "register_all.h"

#include "debug_hooks.h"

#include "data_transfer_tool/data_transfer_tool.h"
#include "host_clipboard_io_ports/host_clipboard_io_ports.h"
#include "host_joysticks_io_ports/host_joysticks_io_ports.h"
#include "host_sensors_io_ports/host_sensors_io_ports.h"
#include "io_ports_connector/io_ports_connector.h"
#include "network_scanners/network_scanners.h"
#include "oru_widgets/oru_widgets.h"
#include "orvel_vnc/orvel_vnc.h"
#include "osc_io_ports/osc.h"
#include "pointer_io_ports/pointer_io_ports.h"
#include "quib_host/quib_host.h"
#include "remote_connector/remote_connector.h"
#include "tuvi/lib/root_view.h"
#include "tuvi/logger/logger_module.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/tuvi.h"
#include "tuvi/wm/window_manager.h"
#include "virtual_gamepads/virtual_gamepads_module.h"
#include "vjoyctrl/vjoyctrl.h"
#include "widget_grid/widget_grid_module.h"
#include "widget_panels/widget_panels_module.h"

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
    io_ports_connector::register_scenes();
    host_clipboard_io_ports::register_scenes();
    pointer_io_ports::register_scenes();
    host_joysticks_io_ports::register_scenes();
    host_sensors_io_ports::register_scenes();
    oru_widgets::register_scenes();
    widget_panels::register_scenes();
    widget_grid::register_scenes();
    data_transfer_tool::register_scenes();
    virtual_gamepads::register_scenes();
    quib_host::register_scenes();
    osc_io_ports::register_scenes();
}

QWidget* make_top_level_view() {
    auto* view = new tuvi::RootView;
    view->setWindowTitle(QStringLiteral("tuvi"));
    view->fit_to_screen(QSize(1280, 800));
    install_debug_hooks(view);
    return view;
}

} // namespace tuvi_app
