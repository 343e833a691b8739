#pragma once

#include <QString>

namespace vjoyctrl {

inline const QString CLIENT_SCENE = QStringLiteral("vjoyctrl/vjoy_client");
inline const QString URL_HANDLER_SCENE = QStringLiteral("vjoyctrl/url_handler");

// Registers the vJoy client module and its URL handler.
void register_scenes();

} // namespace vjoyctrl
