#pragma once

#include <QString>

namespace platform {

// Operating system facts. Desktop systems report the model "GenericDevice".
QString model_name();
QString os_name();
QString locale_name();
qint64 unix_time();

} // namespace platform
