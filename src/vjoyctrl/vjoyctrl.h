#pragma once

#include <QLoggingCategory>
#include <QString>

namespace vjoyctrl {

inline const QString CLIENT_SCENE = QStringLiteral("vjoyctrl/vjoy_client");
inline const QString URL_HANDLER_SCENE = QStringLiteral("vjoyctrl/url_handler");

// Registers the vJoy client module and its URL handler.
void register_scenes();

// Developer traces of the vJoy client.
Q_DECLARE_LOGGING_CATEGORY(lc_vjoyctrl)

} // namespace vjoyctrl
