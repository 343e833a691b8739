#pragma once

#include <QLoggingCategory>
#include <QString>

namespace host_clipboard_io_ports {

inline const QString MODULE_SCENE =
    QStringLiteral("host_clipboard_io_ports/host_clipboard_io_ports");

// Registers the clipboard ports module.
void register_scenes();

// Developer traces of the module (never the clipboard's text).
Q_DECLARE_LOGGING_CATEGORY(lc_clipboard)

} // namespace host_clipboard_io_ports
