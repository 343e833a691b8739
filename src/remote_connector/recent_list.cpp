#include "recent_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace remote_connector {

namespace {
// A recent file is small; anything larger is not one.
constexpr qint64 MAX_FILE_SIZE = 256 * 1024;
} // namespace

bool RecentList::load() {
    mUrls.clear();
    QFile f(mPath);
    if (mPath.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() > MAX_FILE_SIZE)
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    const QJsonObject top = doc.object();
    if (!doc.isObject() || top.value(QLatin1String("version")).toInt(-1) != 0 ||
        !top.value(QLatin1String("urls")).isArray())
        return false;
    QStringList urls;
    const QJsonArray list = top.value(QLatin1String("urls")).toArray();
    for (const QJsonValue& v : list) {
        if (!v.isString())
            return false;
        const QString url = v.toString();
        if (!url.isEmpty() && !urls.contains(url))
            urls << url;
    }
    mUrls = urls.mid(0, MAX_SIZE);
    return true;
}

bool RecentList::add(const QString& url) {
    if (url.isEmpty())
        return false;
    mUrls.removeAll(url);
    mUrls.prepend(url);
    while (mUrls.size() > MAX_SIZE)
        mUrls.removeLast();
    return save();
}

bool RecentList::save() const {
    if (mPath.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(mPath).absolutePath());
    QSaveFile f(mPath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QJsonObject top{{QStringLiteral("version"), 0},
                          {QStringLiteral("urls"), QJsonArray::fromStringList(mUrls)}};
    f.write(QJsonDocument(top).toJson());
    return f.commit();
}

} // namespace remote_connector
