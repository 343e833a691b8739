#include "info_files.h"

#include "platform/resource_tree.h"
#include "rlib/rlib.h"
#include "tuvi.h"

namespace tuvi {

QString info_file_error(const QString& file, const platform::InfoFile& info,
                        platform::InfoFile::Error err) {
    return QStringLiteral("Error reading info file ") + file + QStringLiteral(": ") +
           (err == platform::InfoFile::ERR_PARSE
                ? QStringLiteral("syntax error at line ") + QString::number(info.error_line())
            : err == platform::InfoFile::ERR_FILE_NOT_FOUND
                ? QStringLiteral("file not found")
                : QStringLiteral("cannot open the file"));
}

void for_each_info_file(
    QObject* log_source,
    const std::function<void(const QString& file, const platform::InfoFile& info)>& fn) {
    const QStringList files =
        rlib::find_files(platform::ResourceTree::root(), QStringLiteral("*.info"));
    for (const QString& file : files) {
        platform::InfoFile info;
        const auto err = info.load(file);
        if (err != platform::InfoFile::OK) {
            if (Tuvi* c = core())
                c->log_error(log_source, info_file_error(file, info, err));
            continue;
        }
        fn(file, info);
    }
}

QString section_scene_path(const QString& file, const platform::InfoFile& info,
                           const QString& section) {
    QString path = info.value(section, QStringLiteral("path"));
    if (path.isEmpty())
        return platform::ResourceTree::relative(file).chopped(5); // less ".info"
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

} // namespace tuvi
