#pragma once

#include <QLoggingCategory>
#include <QString>

namespace orvel_vnc {

inline const QString MODULE_SCENE = QStringLiteral("orvel_vnc/orvel_vnc_module");
inline const QString URL_HANDLER_SCENE = QStringLiteral("orvel_vnc/url_handler");
inline const QString ICON_PATH = QStringLiteral("orvel_vnc/icons/orvel_vnc.svg");
inline const QString SPINNER_ICON_PATH = QStringLiteral("orvel_vnc/icons/spinner.svg");

// Registers the VNC module and its URL handler.
void register_scenes();

// Developer traces of the viewer, its dialogs and its ports.
Q_DECLARE_LOGGING_CATEGORY(lc_vnc)

} // namespace orvel_vnc
