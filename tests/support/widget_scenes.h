#pragma once
// The scenes a widget host module's tests start from: the core's, the shell
// services' and the oru widgets'. The test links those libraries.

#include "oru_widgets/oru_widgets.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/tuvi.h"

namespace tuvi_test {

inline void register_widget_scenes() {
    tuvi::register_scenes();
    tuvi::services::register_scenes();
    oru_widgets::register_scenes();
}

} // namespace tuvi_test
