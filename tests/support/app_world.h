#pragma once
// The application as main() makes it, for journeys across a restart: the test
// engine, the root with router and core, the root view and the start-up object,
// on a given data directory. Header-only: the test links the shell it needs.

#include "core_fixture.h"
#include "data_router/data_router.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/paths.h"
#include "platform/resource_tree.h"
#include "platform/scene_registry.h"
#include "tuvi/lib/root_view.h"
#include "tuvi/tuvi.h"
#include "tuvi/wm/window_manager.h"

#include <QSize>
#include <memory>

namespace tuvi_test {

struct AppWorld {
    AppWorld(const QString& data_dir, QSize view_size) {
        platform::set_user_data_dir(data_dir);
        platform::ResourceTree::set_root(source_path(QStringLiteral("resources")));
        engine = std::make_unique<platform::Engine>(platform::Engine::ClockKind::Test);
        root = std::make_unique<QObject>();
        root->setObjectName(QStringLiteral("root"));
        router = new data_router::DataRouter(root.get());
        core = new tuvi::Tuvi(root.get());
        view = new tuvi::RootView;
        view->resize(view_size);
        view->show();
        core->start(view);
        wm = qobject_cast<tuvi::WindowManager*>(core->gui());
        QObject* startup = platform::SceneRegistry::instance(QStringLiteral("tuvi/startup"));
        startup->setParent(root.get());
        platform::make_ready(startup);
        engine->flush_end_of_frame();
    }
    ~AppWorld() {
        delete core;
        root.reset();
        engine->flush_end_of_frame();
        delete view;
        engine.reset();
    }
    AppWorld(const AppWorld&) = delete;
    AppWorld& operator=(const AppWorld&) = delete;

    // The first spawned module of type T, or null.
    template <class T> T* module() const {
        for (QObject* m : core->get_modules())
            if (auto* t = qobject_cast<T*>(m))
                return t;
        return nullptr;
    }

    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<QObject> root;
    data_router::DataRouter* router = nullptr;
    tuvi::Tuvi* core = nullptr;
    tuvi::RootView* view = nullptr;
    tuvi::WindowManager* wm = nullptr;
};

} // namespace tuvi_test
