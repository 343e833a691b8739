#include "icons.h"

#include "resource_tree.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace platform {

QImage load_icon(const QString& relative_path, int size) {
    static QHash<QString, QImage> cache;
    const QString key = ResourceTree::root() + relative_path + QLatin1Char('@') + QString::number(size);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QImage img;
    const QString path = ResourceTree::absolute(relative_path);
    if (!QFileInfo::exists(path)) {
        // Missing icons are null images, quietly: tests run on partial resource trees.
    } else if (relative_path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer svg(path);
        if (svg.isValid()) {
            img = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            svg.render(&p);
        }
    } else if (img.load(path) && img.width() != size) {
        img = img.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    cache.insert(key, img);
    return img;
}

} // namespace platform
