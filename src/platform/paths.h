#pragma once

#include <QString>

namespace platform {

// The user data directory ("etc/" saved state, "tmp/" temporary files). Defaults to
// the platform's application data folder; the application and tests set it.
QString user_data_dir();
void set_user_data_dir(const QString& dir);
// Makes a folder (and its parents) below the user data directory; true when it exists.
bool make_user_dir(const QString& relative);

} // namespace platform
