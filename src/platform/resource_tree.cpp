#include "resource_tree.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {
QString& root_path() {
    static QString r = QStringLiteral(":/");
    return r;
}
} // namespace

QString ResourceTree::root() { return root_path(); }

void ResourceTree::set_root(const QString& root) {
    QString r = root.isEmpty() ? QStringLiteral(":/") : root;
    if (!r.endsWith(QLatin1Char('/')))
        r += QLatin1Char('/');
    root_path() = r;
}

QString ResourceTree::absolute(const QString& relative) {
    QString rel = relative;
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return root_path() + rel;
}

QString ResourceTree::relative(const QString& absolute) {
    if (absolute.startsWith(root_path()))
        return absolute.mid(root_path().size());
    return absolute;
}

bool ResourceTree::exists(const QString& relative) { return QFileInfo::exists(absolute(relative)); }

QByteArray ResourceTree::read(const QString& relative, bool* ok) {
    QFile f(absolute(relative));
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

} // namespace platform
