#pragma once

#include <QString>

namespace platform {

// The user data directory ("etc/" saved state, "tmp/" temporary files). Defaults to
// the platform's application data folder; the application and tests set it.
QString user_data_dir();
// The platform's application data folder ("~/.local/share/tuvi/" on Linux), the
// user data directory unless the application sets another.
QString default_user_data_dir();
void set_user_data_dir(const QString& dir);
// Makes a folder (and its parents) below the user data directory; true when it exists.
bool make_user_dir(const QString& relative);

// True while a process with this id exists (one of another user too); false for
// an id that names no single process (0 or less).
bool process_exists(qint64 pid);
// Removes the folders in `parent` named PREFIX-PID-... whose process no longer
// exists, never this process's own; a link of that name is removed, never followed.
// The number removed.
int remove_dirs_of_ended_processes(const QString& parent, const QString& prefix);

} // namespace platform
