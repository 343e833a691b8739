#include "scene_registry.h"

#include <QHash>

namespace platform {

namespace {
QHash<QString, SceneFactory>& scenes() {
    static QHash<QString, SceneFactory> s;
    return s;
}
} // namespace

void SceneRegistry::add(const QString& path, SceneFactory factory) {
    scenes().insert(path, std::move(factory));
}

void SceneRegistry::remove(const QString& path) { scenes().remove(path); }

bool SceneRegistry::has(const QString& path) { return scenes().contains(path); }

QObject* SceneRegistry::instance(const QString& path, bool* loaded) {
    auto it = scenes().constFind(path);
    if (loaded)
        *loaded = it != scenes().constEnd() && *it;
    if (it == scenes().constEnd() || !*it)
        return nullptr;
    return (*it)();
}

QStringList SceneRegistry::paths() { return scenes().keys(); }

} // namespace platform
