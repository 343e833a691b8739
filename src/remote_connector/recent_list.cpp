#include "recent_list.h"

#include "platform/saved_state.h"

#include <QJsonArray>
#include <QJsonObject>

namespace remote_connector {

namespace {
// A recent file is small; anything larger is not one.
constexpr qint64 MAX_FILE_SIZE = 256 * 1024;

const QString VERSION = QStringLiteral("version");
const QString URLS = QStringLiteral("urls");

// A broken file is copied aside and left in place until the next add() replaces it.
platform::SavedState file(const QString& path) {
    platform::SavedState::Options o;
    o.max_size = MAX_FILE_SIZE;
    o.aside = platform::SavedState::Aside::Copy;
    return platform::SavedState(path, o);
}
} // namespace

bool RecentList::load() {
    mUrls.clear();
    mProblem.clear();
    const platform::SavedState state = file(mPath);
    platform::SavedState::Result r = state.load();
    if (r.loaded()) {
        QString why;
        QStringList urls;
        if (!r.object.value(URLS).isArray())
            why = QStringLiteral("\"urls\" is not a list");
        const QJsonArray list = r.object.value(URLS).toArray();
        for (const QJsonValue& v : list) {
            if (!v.isString()) {
                why = QStringLiteral("a URL is not text");
                break;
            }
            const QString url = v.toString();
            if (!url.isEmpty() && !urls.contains(url))
                urls << url;
        }
        if (why.isEmpty()) {
            mUrls = urls.mid(0, MAX_SIZE);
            return true;
        }
        r = state.reject(r, why);
    }
    if (r.status != platform::SavedState::Status::Missing)
        mProblem = r.describe(mPath);
    return false;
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

bool RecentList::save() {
    mProblem.clear();
    const QJsonObject top{{VERSION, 0}, {URLS, QJsonArray::fromStringList(mUrls)}};
    return file(mPath).save(top, QJsonDocument::Indented, &mProblem);
}

} // namespace remote_connector
