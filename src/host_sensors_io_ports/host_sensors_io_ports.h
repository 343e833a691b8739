#pragma once

#include <QLoggingCategory>
#include <QString>

namespace host_sensors_io_ports {

inline const QString MODULE_SCENE = QStringLiteral("host_sensors_io_ports/host_sensors_io_ports");
inline const QString PREFIX = QStringLiteral("localhost/sensors");

// Registers the motion sensor ports module.
void register_scenes();

// Developer traces of the module.
Q_DECLARE_LOGGING_CATEGORY(lc_sensors)

} // namespace host_sensors_io_ports
