#include "resource_policy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>

namespace quib_host {

ResourcePolicy::ResourcePolicy(const QString& package_dir, Log log, QObject* parent)
    : QObject(parent), mDir(QFileInfo(package_dir).canonicalFilePath()), mLog(std::move(log)) {}

QString ResourcePolicy::file_problem(const QString& package_dir, const QString& path,
                                     const QString& base) {
    const QString root = QFileInfo(package_dir).canonicalFilePath();
    if (root.isEmpty() || path.isEmpty())
        return QStringLiteral("no such file: ") + path;
    const QFileInfo info(QDir(base).absoluteFilePath(path));
    const QString resolved =
        info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    if (!resolved.startsWith(root + QLatin1Char('/')))
        return QStringLiteral("outside the package: ") + path;
    const QFileInfo target(resolved);
    if (!target.exists())
        return QStringLiteral("no such file: ") + path;
    if (!target.isFile())
        return QStringLiteral("not a regular file: ") + path;
    if (target.size() > MAX_FILE_BYTES)
        return QStringLiteral("file too large: ") + path;
    return QString();
}

QString ResourcePolicy::style_sheet_problem(const QString& sheet) const {
    if (sheet.contains(QLatin1Char('\\')))
        return QStringLiteral("style sheet escapes are not allowed");
    static const QRegularExpression url(QStringLiteral(R"(url\s*\(\s*(["']?)([^"')]*)\1\s*\))"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression word(QStringLiteral("url\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    int found = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ++found;
        QString path = m.captured(2).trimmed();
        if (path.startsWith(QLatin1String("file:")))
            path = QUrl(path).toLocalFile();
        const QString problem = file_problem(mDir, path, QDir::currentPath());
        if (!problem.isEmpty())
            return QStringLiteral("style sheet image ") + problem;
    }
    // A url( that the pattern did not take whole is not checked: refuse it.
    if (sheet.count(word) != found)
        return QStringLiteral("style sheet url not understood");
    return QString();
}

QVariant ResourcePolicy::load(int type, const QUrl& name) const {
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return QVariant();
    QString problem;
    QString path;
    if (name.scheme().isEmpty() || name.isLocalFile()) {
        path = name.isLocalFile() ? name.toLocalFile() : name.path();
        problem = file_problem(mDir, path, mDir);
    } else {
        problem = QStringLiteral("not a package file: ") + name.toString();
    }
    if (problem.isEmpty()) {
        QFile file(QDir(mDir).absoluteFilePath(path));
        if (file.open(QIODevice::ReadOnly))
            return file.read(MAX_FILE_BYTES);
        problem = QStringLiteral("cannot be read: ") + path;
    }
    log(QStringLiteral("rich text resource refused, ") + problem);
    return refused(type);
}

QVariant ResourcePolicy::refused(int type) {
    // A value the document takes as loaded (an empty one would send it on to
    // read the file itself).
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    return QVariant(QByteArray(" "));
}

void ResourcePolicy::log(const QString& text) const {
    if (mLog)
        mLog(text);
}

} // namespace quib_host
