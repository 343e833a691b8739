#pragma once

#include <QLoggingCategory>
#include <QString>

namespace host_joysticks_io_ports {

inline const QString MODULE_SCENE =
    QStringLiteral("host_joysticks_io_ports/host_joysticks_io_ports");

// Registers the game controller ports module.
void register_scenes();

// Developer traces of the module.
Q_DECLARE_LOGGING_CATEGORY(lc_joysticks)

} // namespace host_joysticks_io_ports
