#pragma once

#include <QLoggingCategory>
#include <QString>

namespace remote_connector {

inline const QString MODULE_SCENE = QStringLiteral("remote_connector/remote_connector_module");
inline const QString ICON_PATH = QStringLiteral("remote_connector/remote_connector.svg");
// Where the recent list is kept, below the user data directory.
inline const QString RECENT_FILE = QStringLiteral("etc/remote_connector.json");

// Registers the remote connector module.
void register_scenes();

// Developer traces of the connector.
Q_DECLARE_LOGGING_CATEGORY(lc_remote)

} // namespace remote_connector
