#pragma once
// A core on the application's resources with the oru_widgets module, for tests
// of a widget host module M that starts with start_module().

#include "oru_widgets/oru_widgets_module.h"
#include "platform/node.h"
#include "support/core_fixture.h"
#include "tuvi/services/widgets_service.h"
#include "tuvi/tuvi.h"

#include <memory>

namespace tuvi_test {

template <class M> struct ModuleWorld {
    // `reuse`: a fixture to go on with instead of a fresh one.
    explicit ModuleWorld(std::unique_ptr<CoreFixture> reuse = {}) {
        fixture = reuse ? std::move(reuse)
                        : std::make_unique<CoreFixture>(source_path(QStringLiteral("resources")));
        fixture->clear_log();
        widgets = new oru_widgets::OruWidgetsModule;
        widgets->setParent(fixture->core()->modules_node());
        platform::make_ready(widgets);
    }
    ~ModuleWorld() {
        delete module;
        delete widgets;
        fixture.reset();
    }
    ModuleWorld(const ModuleWorld&) = delete;
    ModuleWorld& operator=(const ModuleWorld&) = delete;

    M* start_module() {
        module = new M;
        module->setParent(fixture->core()->modules_node());
        platform::make_ready(module);
        return module;
    }
    // Ends the module and starts it again on the same data directory.
    void restart() {
        delete module;
        module = nullptr;
        flush();
        start_module();
    }
    int factory(const QString& id) const {
        return tuvi::services::widgets_service()->get_widget_factory_task_id(id);
    }
    QString data(const QString& rel) const { return fixture->data_dir() + rel; }
    tuvi::Tuvi* core() const { return fixture->core(); }
    void flush() { fixture->engine().flush_end_of_frame(); }

    std::unique_ptr<CoreFixture> fixture;
    oru_widgets::OruWidgetsModule* widgets = nullptr;
    M* module = nullptr;
};

} // namespace tuvi_test
