#pragma once

#include <QLoggingCategory>
#include <QString>

namespace pointer_io_ports {

inline const QString MODULE_SCENE = QStringLiteral("pointer_io_ports/pointer_io_ports");
inline const QString PREFIX = QStringLiteral("tuvi/pointer");

// Registers the pointer ports module.
void register_scenes();

// Developer traces of the module.
Q_DECLARE_LOGGING_CATEGORY(lc_pointer)

} // namespace pointer_io_ports
