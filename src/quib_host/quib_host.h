#pragma once

#include <QLoggingCategory>
#include <QString>

namespace quib_host {

inline const QString MODULE_SCENE = QStringLiteral("quib_host/quib_host");
inline const QString URL_HANDLER_SCENE = QStringLiteral("quib_host/url_handler");

// Registers the quib host module and its URL handler.
void register_scenes();

// Developer traces of the quib host.
Q_DECLARE_LOGGING_CATEGORY(lc_quib_host)

} // namespace quib_host
