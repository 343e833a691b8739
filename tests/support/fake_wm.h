#pragma once
// A window manager for widget host tests: it only holds the dangling controls
// the test gives it (or a widget picks up), by finger.

#include "platform/func_ref.h"
#include "platform/node.h"
#include "platform/scene_registry.h"
#include "support/core_fixture.h"
#include "tuvi/lib/input_dispatch.h"
#include "tuvi/tuvi.h"

#include <QMap>
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>

namespace tuvi_test {

class FakeWm : public QObject, public tuvi::CoreGui {
  public:
    QMap<int, QWidget*> dangling;
    void install_root_canvas(QWidget*) override {}
    QObject* view_of(QObject* obj) const override { return tuvi::view_of(obj); }
    void pick_up_control(QWidget* control, int index) override { dangling.insert(index, control); }
    QWidget* get_dangling_control(int index) const override { return dangling.value(index); }
};

// While it lives, a core made starts with a FakeWm as its wm.
struct FakeWmScene {
    FakeWmScene() {
        platform::SceneRegistry::add(tuvi::scenes::WM, [] { return new FakeWm; });
    }
    ~FakeWmScene() { platform::SceneRegistry::remove(tuvi::scenes::WM); }
    FakeWmScene(const FakeWmScene&) = delete;
    FakeWmScene& operator=(const FakeWmScene&) = delete;
};

// A started core whose wm is a FakeWm; `resources` as for CoreFixture.
struct FakeWmWorld : FakeWmScene {
    explicit FakeWmWorld(const QString& resources = {}) {
        fixture = std::make_unique<CoreFixture>(resources);
        wm = dynamic_cast<FakeWm*>(fixture->core()->gui());
    }
    ~FakeWmWorld() { fixture.reset(); }
    // A widget factory task making `make()`; its product name is `name`, or the id.
    int add_factory(const QString& id, std::function<QObject*()> make, const QString& name = {}) {
        return core()->add_task(
            {{QStringLiteral("type"), QStringLiteral("widget_factory")},
             {QStringLiteral("product_id"), id},
             {QStringLiteral("product_name"), name.isEmpty() ? id : name},
             {QStringLiteral("create_widget_func"),
              platform::FuncRef::make([make]() -> QObject* { return make(); }).to_variant()}});
    }
    // A readied 800x600 widget host whose ports go under `prefix`.
    template <class Host> static Host* make_host(const QString& prefix) {
        auto* host = new Host;
        host->resize(800, 600);
        platform::make_ready(host);
        host->set_io_ports_path_prefix(prefix);
        return host;
    }
    tuvi::Tuvi* core() const { return fixture->core(); }
    QString path(const QString& name) const { return fixture->data_dir() + name; }
    void flush() { fixture->engine().flush_end_of_frame(); }

    std::unique_ptr<CoreFixture> fixture;
    FakeWm* wm = nullptr;
};

} // namespace tuvi_test
