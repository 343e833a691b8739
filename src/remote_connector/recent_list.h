#pragma once

#include <QString>
#include <QStringList>

namespace remote_connector {

// The URLs last opened from the connector, newest first, at most MAX_SIZE, kept
// in a JSON file ({"version": 0, "urls": [...]}) that is replaced atomically.
// A file that cannot be read as such a list is left alone until the next add()
// (a broken one is copied aside first, as NAME.bad or NAME.bad.N).
class RecentList {
  public:
    static constexpr int MAX_SIZE = 20;

    explicit RecentList(QString path = {}) : mPath(std::move(path)) {}

    // Reads the file; false (and an empty list) when it is missing or malformed.
    bool load();
    // Puts url first (once), drops the oldest beyond MAX_SIZE and saves. False
    // when the file could not be written (the list in memory is changed anyway).
    bool add(const QString& url);

    const QStringList& urls() const { return mUrls; }
    // Why the last load() failed (the path, the reason and where a broken file
    // was kept aside) or the last add() could not save (the reason).
    const QString& problem() const { return mProblem; }
    QString path() const { return mPath; }
    void set_path(const QString& path) { mPath = path; }

  private:
    bool save();

    QString mPath;
    QStringList mUrls;
    QString mProblem;
};

} // namespace remote_connector
