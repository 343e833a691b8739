#include "osc.h"
#include "osc_io_ports.h"
#include "osc_scheme_handler.h"
#include "platform/scene_registry.h"

namespace osc_io_ports {

void register_scenes() {
    platform::register_scene<OscIoPorts>(QStringLiteral("osc_io_ports/osc_io_ports"));
    platform::register_scene<OscSchemeHandler>(QStringLiteral("osc_io_ports/url_handler"));
}

} // namespace osc_io_ports
