#pragma once

#include "platform/info_file.h"

#include <QObject>
#include <QString>
#include <functional>

namespace tuvi {

// "Error reading info file PATH: syntax error at line N" (or "file not found",
// "cannot open the file").
QString info_file_error(const QString& file, const platform::InfoFile& info,
                        platform::InfoFile::Error err);

// Calls fn for every ".info" file of the resource tree, in listing order. A file that
// cannot be read is logged through the core, with log_source as the source
// (info_file_error), and skipped.
void for_each_info_file(
    QObject* log_source,
    const std::function<void(const QString& file, const platform::InfoFile& info)>& fn);

// The scene a section of an ".info" file names: its "path" as written (a leading "/"
// dropped), or by default the scene beside the file with the same base name.
QString section_scene_path(const QString& file, const platform::InfoFile& info,
                           const QString& section);

} // namespace tuvi
