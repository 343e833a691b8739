#pragma once

namespace osc_io_ports {

// Registers the OSC ports module and the "osc" URL handler.
void register_scenes();

} // namespace osc_io_ports
