#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The application's resource tree: ":/" (compiled-in resources) by default, a
// folder on disk in tests. Paths handed around inside the system are relative
// to the root ("tuvi/logger/logger.info").
class ResourceTree {
public:
    static QString root();
    // A folder; a missing trailing "/" is added.
    static void set_root(const QString& root);
    static QString absolute(const QString& relative);
    // The path relative to the root, or the path unchanged when it lies elsewhere.
    static QString relative(const QString& absolute);
    static bool exists(const QString& relative);
    static QByteArray read(const QString& relative, bool* ok = nullptr);
};

} // namespace platform
