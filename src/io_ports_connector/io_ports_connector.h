#pragma once

#include <QLoggingCategory>
#include <QString>

namespace io_ports_connector {

inline const QString MODULE_SCENE = QStringLiteral("io_ports_connector/io_ports_connector");
// Below the user data directory.
inline const QString CONF_FILE = QStringLiteral("etc/io_ports_connector.conf");

// Registers the connector module.
void register_scenes();

// Developer traces of the connector.
Q_DECLARE_LOGGING_CATEGORY(lc_connector)

} // namespace io_ports_connector
