#pragma once
// The shell of GUI benchmarks, as main() makes it but on the test clock, and the
// steps and figures they share: fingers, paint counts, per-frame drag timings.

#include "data_router/data_router.h"
#include "platform/engine.h"
#include "platform/input_event.h"
#include "platform/paths.h"
#include "platform/resource_tree.h"
#include "tuvi/lib/root_canvas.h"
#include "tuvi/lib/root_view.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/tuvi.h"
#include "tuvi/wm/window_manager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QRectF>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace bench {

// A press or release of finger `index`, or a drag of it when `pressed` is empty.
inline platform::InputEvent finger(int index, QPointF pos, std::optional<bool> pressed) {
    platform::InputEvent e;
    e.kind = pressed ? platform::InputEvent::ScreenTouch : platform::InputEvent::ScreenDrag;
    e.index = index;
    e.position = pos;
    e.pressed = pressed.value_or(false);
    return e;
}

inline platform::InputEvent finger(QPointF pos, std::optional<bool> pressed) {
    return finger(0, pos, pressed);
}

// Counts the paint events the objects it filters receive.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

inline double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

inline double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

// The router and the started core with its window manager in a shown 1280x800
// root view; user data in a temporary folder, resources from the binary.
struct Shell {
    Shell() : engine(platform::Engine::ClockKind::Test) {
        platform::set_user_data_dir(data.path());
        platform::ResourceTree::set_root(QStringLiteral(":/"));
        tuvi::register_wm_scenes();
        tuvi::services::register_scenes();
        root.setObjectName(QStringLiteral("root"));
        router = new data_router::DataRouter(&root);
        core = new tuvi::Tuvi(&root);
        view = new tuvi::RootView;
        view->resize(1280, 800);
        view->show();
        core->start(view);
        wm = qobject_cast<tuvi::WindowManager*>(core->gui());
    }
    // Canvases of the bench's tasks go before this.
    ~Shell() {
        delete core;
        delete view;
        engine.flush_end_of_frame();
    }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    QTemporaryDir data;
    platform::Engine engine;
    QObject root;
    data_router::DataRouter* router = nullptr;
    tuvi::Tuvi* core = nullptr;
    tuvi::RootView* view = nullptr;
    tuvi::WindowManager* wm = nullptr;
};

// Drags the pressed finger 0 through `frames` frames of 1/120 s in a zigzag
// over `rows` rows of `area`: the input through the root canvas, then the
// repaint of what changed as the event loop does it. Milliseconds per frame.
inline std::vector<double> zigzag_drag(Shell& s, int frames, int rows, QRectF area) {
    auto* rc = tuvi::RootCanvas::instance();
    std::vector<double> ms;
    QElapsedTimer t;
    for (int f = 0; f < frames; ++f) {
        const double u = double(f) / frames;
        const double x = area.left() + std::fmod(u * rows, 1.0) * area.width();
        const double y = area.top() + u * area.height();
        t.start();
        rc->handle_event(finger(QPointF(x, y), std::nullopt));
        s.engine.advance(1.0 / 120);
        QCoreApplication::processEvents();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

} // namespace bench
