#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <climits>
#include <csignal>

namespace platform {

namespace {
QString& data_dir() {
    static QString d;
    return d;
}
} // namespace

QString user_data_dir() {
    if (data_dir().isEmpty())
        set_user_data_dir(default_user_data_dir());
    return data_dir();
}

QString default_user_data_dir() {
    QString d = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (d.isEmpty())
        d = QDir::homePath() + QStringLiteral("/.local/share/tuvi");
    d = QDir::cleanPath(d);
    return d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/');
}

void set_user_data_dir(const QString& dir) {
    QString d = QDir::cleanPath(QDir(dir).absolutePath());
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    data_dir() = d;
}

bool make_user_dir(const QString& relative) {
    return QDir().mkpath(user_data_dir() + relative);
}

bool process_exists(qint64 pid) {
    // kill() with 0 or a negative id would address a process group.
    if (pid <= 0 || pid > INT_MAX)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int remove_dirs_of_ended_processes(const QString& parent, const QString& prefix) {
    const QRegularExpression name(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(prefix) + QStringLiteral("-([0-9]{1,10})(-.*)?")));
    int removed = 0;
    const QFileInfoList entries =
        QDir(parent).entryInfoList(QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch m = name.match(entry.fileName());
        if (!m.hasMatch())
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        // An id no process can have is not one of ours either.
        if (pid <= 0 || pid > INT_MAX || pid == QCoreApplication::applicationPid() ||
            process_exists(pid))
            continue;
        const bool removed_now = entry.isSymLink()
                                     ? QFile::remove(entry.absoluteFilePath())
                                     : QDir(entry.absoluteFilePath()).removeRecursively();
        removed += removed_now ? 1 : 0;
    }
    return removed;
}

} // namespace platform
