#include "paths.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {
QString& data_dir() {
    static QString d;
    return d;
}
} // namespace

QString user_data_dir() {
    if (data_dir().isEmpty()) {
        QString d = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (d.isEmpty())
            d = QDir::homePath() + QStringLiteral("/.local/share/tuvi");
        set_user_data_dir(d);
    }
    return data_dir();
}

void set_user_data_dir(const QString& dir) {
    QString d = QDir::cleanPath(QDir(dir).absolutePath());
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    data_dir() = d;
}

bool make_user_dir(const QString& relative) { return QDir().mkpath(user_data_dir() + relative); }

} // namespace platform
