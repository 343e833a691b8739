#pragma once

#include "platform/info_file.h"

#include <QObject>
#include <QString>
#include <functional>

namespace tuvi {

// Calls fn for every ".info" file of the resource tree, in listing order. A file that
// cannot be read is logged through the core, with log_source as the source
// ("Error reading info file <path>: <code>"), and skipped.
void for_each_info_file(QObject* log_source,
                        const std::function<void(const QString& file, const platform::InfoFile& info)>& fn);

// The scene a section of an ".info" file names: its "path" as written (a leading "/"
// dropped), or by default the scene beside the file with the same base name.
QString section_scene_path(const QString& file, const platform::InfoFile& info, const QString& section);

} // namespace tuvi
