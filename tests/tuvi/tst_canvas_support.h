#pragma once

#include "support/core_fixture.h"
#include "platform/groups.h"
#include "platform/input_event.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_window.h"
#include "tuvi/lib/input_dispatch.h"
#include "tuvi/lib/lib.h"
#include "tuvi/lib/root_canvas.h"
#include "tuvi/lib/root_view.h"
#include "tuvi/wm/window_manager.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace tuvi_test {

// Records the events a group member receives.
class Recorder : public QObject, public tuvi::CanvasInputReceiver {
public:
    explicit Recorder(const QString& name, QObject* parent = nullptr) : QObject(parent) { setObjectName(name); }
    QList<platform::InputEvent> events;
    std::function<void(const platform::InputEvent&)> on_event;
    void _canvas_input(const platform::InputEvent& e) override {
        events.append(e);
        if (on_event)
            on_event(e);
    }
};

// A started core whose top-level view is a root view with the window manager
// in it; the view is shown offscreen at the given size.
struct Shell {
    explicit Shell(QSize view_size = {480, 864}, const QString& resources = {}) {
        tuvi::lib::register_scenes();
        tuvi::register_wm_scenes();
        fixture = std::make_unique<CoreFixture>(resources.isEmpty() ? source_path(QStringLiteral("resources")) : resources, false);
        view = new tuvi::RootView;
        view->resize(view_size);
        view->show();
        fixture->core()->start(view);
        wm = qobject_cast<tuvi::WindowManager*>(fixture->core()->gui());
        wm->quit = [this] { ++quits; };
    }
    ~Shell() {
        fixture.reset();
        delete view;
    }
    tuvi::Tuvi* core() const { return fixture->core(); }
    tuvi::RootCanvas* root() const { return tuvi::RootCanvas::instance(); }

    std::unique_ptr<CoreFixture> fixture;
    tuvi::RootView* view = nullptr;
    tuvi::WindowManager* wm = nullptr;
    int quits = 0;
};

inline platform::InputEvent touch(int index, QPointF pos, bool pressed, int device = 0) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::ScreenTouch;
    e.index = index;
    e.position = pos;
    e.pressed = pressed;
    e.device = device;
    return e;
}

inline platform::InputEvent drag(int index, QPointF pos, int device = 0) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::ScreenDrag;
    e.index = index;
    e.position = pos;
    e.device = device;
    return e;
}

inline platform::InputEvent button(int button_index, QPointF pos, bool pressed) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::MouseButton;
    e.button_index = button_index;
    e.button_mask = pressed ? 1 : 0;
    e.position = pos;
    e.pressed = pressed;
    return e;
}

// A canvas holding a plain form of the given size.
inline tuvi::Canvas* make_canvas(QObject* parent, QSize size, bool resizable = true) {
    auto* c = new tuvi::Canvas(parent);
    auto* form = new QWidget;
    form->resize(size);
    c->set_content(form);
    c->set_resizable(resizable);
    return c;
}

} // namespace tuvi_test
