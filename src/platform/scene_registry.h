#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// Scenes are C++ classes registered under resource paths ("tuvi/logger/logger").
// A registered factory that answers null counts as a scene that cannot be instanced.
using SceneFactory = std::function<QObject*()>;

class SceneRegistry {
public:
    static void add(const QString& path, SceneFactory factory);
    static void remove(const QString& path);
    static bool has(const QString& path);
    // A new object tree, not in any tree yet; null when the path is unknown or the
    // factory fails. `loaded` tells which of the two happened.
    static QObject* instance(const QString& path, bool* loaded = nullptr);
    static QStringList paths();
};

template <class T> void register_scene(const QString& path) {
    SceneRegistry::add(path, [] { return static_cast<QObject*>(new T); });
}

} // namespace platform
