#pragma once

#include "data_router/data_router.h"
#include "platform/engine.h"
#include "tuvi/tuvi.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

namespace tuvi_test {

struct LogEntry {
    QObject* source;
    QString level;
    QVariant content;
};

// A test world: engine on the test clock, "root" with "data_router" and "tuvi",
// a temporary user data directory and a resource tree on disk (a folder that a
// test fills with files, or one of the repository's folders).
class CoreFixture {
public:
    // resource_root empty: a fresh temporary folder (see resource_dir()).
    explicit CoreFixture(const QString& resource_root = {}, bool start = true);
    ~CoreFixture();

    platform::Engine& engine() { return *mEngine; }
    data_router::DataRouter* router() const { return mRouter; }
    tuvi::Tuvi* core() const { return mCore; }
    QObject* root() const { return mRoot.get(); }
    QString data_dir() const { return mData.path() + QLatin1Char('/'); }
    QString resource_dir() const { return mResources.path() + QLatin1Char('/'); }

    const QList<LogEntry>& log() const { return mLog; }
    // The contents of the log entries of one level, as text.
    QStringList log_texts(const QString& level = QStringLiteral("error")) const;
    void clear_log() { mLog.clear(); }

    // Writes a file below the temporary resource folder.
    static void write_file(const QString& path, const QByteArray& content);

private:
    QTemporaryDir mData;
    QTemporaryDir mResources;
    std::unique_ptr<platform::Engine> mEngine;
    std::unique_ptr<QObject> mRoot;
    data_router::DataRouter* mRouter = nullptr;
    tuvi::Tuvi* mCore = nullptr;
    QList<LogEntry> mLog;
};

// A folder of the source tree ("resources"), for tests that use the real resources.
QString source_path(const QString& relative);

} // namespace tuvi_test
