// Twenty widgets on a widget panel and the same twenty on a widget grid, in one
// shell: milliseconds of work per frame while one finger drags across all of
// them (input through the root canvas, then the repaint of the view), the grid
// against the panel; which widget canvases a finger dragging inside one grid
// container renders again; and what an idle shown grid repaints.
#include "../bench_args.h"
#include "../bench_shell.h"
#include "../bench_wait.h"

#include "platform/node.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_picture.h"
#include "tuvi/lib/canvas_window.h"
#include "tuvi/lib/widget_contract.h"
#include "tuvi/lib/widget_factory_task.h"
#include "tuvi/lib/widget_host.h"
#include "tuvi/lib/widget_panel.h"
#include "widget_grid/canvas_container.h"
#include "widget_grid/widget_grid_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int WIDGETS = 20;
constexpr int COLS = 5;

// A widget that draws a dot where its finger is (widget-frame input, in both hosts).
class Tracker : public QWidget, public platform::Node, public tuvi::WidgetFrameInputReceiver {
  public:
    Tracker() { setObjectName(QStringLiteral("tracker")); }
    void ready() override {
        if (auto* api = tuvi::host_api_of(this))
            api->enable_widget_frame_input(this);
    }
    void ending() override {
        if (auto* api = tuvi::host_api_of(this))
            api->disable_widget_frame_input(this);
    }
    void _widget_frame_input(const platform::InputEvent& e) override {
        mAt = e.position;
        mDown = e.kind == platform::InputEvent::ScreenDrag || e.pressed;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x30, 0x40, 0x50));
        p.setPen(Qt::white);
        p.drawRect(rect().adjusted(2, 2, -3, -3));
        if (mDown) {
            p.setBrush(QColor(0xf0, 0xa0, 0x30));
            p.drawEllipse(mAt, 12, 12);
        }
    }

  private:
    QPointF mAt;
    bool mDown = false;
};

using bench::finger;
using bench::mean;
using bench::percentile;
using bench::Shell;

// A task showing one host filling a 1280x736 canvas, with the widgets in a 5x4 grid.
tuvi::Canvas* show_host(Shell& s, tuvi::WidgetHost* host, int factory) {
    auto* canvas = new tuvi::Canvas(s.core);
    auto* form = new QWidget;
    form->resize(1280, 736);
    host->setParent(form);
    host->setGeometry(0, 0, 1280, 736);
    host->show();
    canvas->set_content(form);
    s.core->add_task({{QStringLiteral("name"), QStringLiteral("bench")},
                      {QStringLiteral("canvas"), QVariant::fromValue<QObject*>(canvas)}});
    platform::make_ready(host);
    for (int i = 0; i < WIDGETS; ++i) {
        tuvi::ContainerBase* c = host->add_factory_widget(
            factory, QPointF((i % COLS) * 250 + 10, (i / COLS) * 180 + 10));
        c->set_size(QSize(240, 170));
        if (i % 4 == 1)
            c->rotate(); // some turned, as a grid is used
    }
    QCoreApplication::sendPostedEvents();
    s.view->repaint();
    s.engine.advance(1.0 / 120);
    QCoreApplication::processEvents();
    return canvas;
}

// One finger across every widget of the host (a zigzag over the rows); ms per frame.
std::vector<double> drag_across(Shell& s, int frames, int* view_paints) {
    bench::PaintCounter paints;
    QWidget* shown = s.wm->window();
    shown->installEventFilter(&paints);
    auto* rc = tuvi::RootCanvas::instance();
    const QPointF top(40, 80);
    rc->handle_event(finger(top, true));
    std::vector<double> ms = bench::zigzag_drag(s, frames, 4, QRectF(20, 70, 1240, 700));
    rc->handle_event(finger(QPointF(20, 770), false));
    s.engine.advance(1.0 / 120);
    QCoreApplication::processEvents();
    *view_paints = paints.paints;
    shown->removeEventFilter(&paints);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    std::string frames_text = "600";
    if (auto code = bench::parse_args(argc, argv,
                                      "Drag one finger across 20 widgets on a panel and on a grid.",
                                      {{"frames", "N", "frames of each drag", &frames_text}}))
        return *code;
    const auto frames_opt = bench::number(argv[0], "frames", frames_text, 10, 100000);
    if (!frames_opt)
        return 2;
    const int frames = int(*frames_opt);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Shell shell;
    platform::Engine& engine = shell.engine;

    tuvi::WidgetFactoryTask factory;
    factory.publish(QStringLiteral("Tracker"), QStringLiteral("bench.tracker"),
                    [] { return static_cast<QObject*>(new Tracker); });

    auto* panel = new tuvi::WidgetPanel;
    tuvi::Canvas* panel_canvas = show_host(shell, panel, factory.id());
    int panel_paints = 0;
    const std::vector<double> panel_ms = drag_across(shell, frames, &panel_paints);

    auto* grid = new widget_grid::WidgetGridControl;
    tuvi::Canvas* grid_canvas = show_host(shell, grid, factory.id());
    int grid_paints = 0;
    const std::vector<double> grid_ms = drag_across(shell, frames, &grid_paints);

    std::printf("one finger across %d widgets, %d frames each, ms per frame:\n", WIDGETS, frames);
    std::printf("  panel: mean %.3f  p50 %.3f  p99 %.3f  max %.3f\n", mean(panel_ms),
                percentile(panel_ms, 0.5), percentile(panel_ms, 0.99), percentile(panel_ms, 1.0));
    std::printf("  grid:  mean %.3f  p50 %.3f  p99 %.3f  max %.3f\n", mean(grid_ms),
                percentile(grid_ms, 0.5), percentile(grid_ms, 0.99), percentile(grid_ms, 1.0));
    std::printf("  repaints of the task's window: panel %d, grid %d\n", panel_paints, grid_paints);
    // The view repaints every other frame (a change reaches it one event round
    // later), so the median falls on either kind of frame: compare the means.
    std::printf("  ms per repaint: panel %.3f, grid %.3f\n",
                mean(panel_ms) * double(panel_ms.size()) / std::max(1, panel_paints),
                mean(grid_ms) * double(grid_ms.size()) / std::max(1, grid_paints));
    std::printf("  grid / panel, mean ms per frame: %.2fx (target: within 1.5x)\n",
                mean(grid_ms) / mean(panel_ms));

    // A finger dragging inside one grid container: which canvases render again.
    const auto containers = grid->get_widget_containers();
    // What the end of the drag changed is drawn first.
    for (int i = 0; i < 4; ++i) {
        engine.advance(1.0 / 120);
        QCoreApplication::processEvents();
    }
    std::vector<int> before;
    for (auto* c : containers)
        before.push_back(c->viewport_sprite()->picture()->renders());
    auto* rc = tuvi::RootCanvas::instance();
    auto* target = containers[7];
    const QPointF centre = QPointF(grid->mapTo(grid->window(), target->geometry().center())) +
                           QPointF(0, 64); // below the task bar
    rc->handle_event(finger(centre, true));
    constexpr int INSIDE = 120;
    for (int f = 0; f < INSIDE; ++f) {
        rc->handle_event(finger(centre + QPointF(40 * std::sin(f / 10.0), 30 * std::cos(f / 10.0)),
                                std::nullopt));
        engine.advance(1.0 / 120);
        QCoreApplication::processEvents();
    }
    rc->handle_event(finger(centre, false));
    engine.advance(1.0 / 120);
    QCoreApplication::processEvents();
    int target_renders = 0;
    int other_renders = 0;
    for (int i = 0; i < int(containers.size()); ++i) {
        const int n = containers[i]->viewport_sprite()->picture()->renders() - before[size_t(i)];
        (containers[i] == target ? target_renders : other_renders) += n;
    }
    std::printf("finger dragging %d frames inside one of %d grid containers: its canvas rendered "
                "%d times, the other %d canvases %d times\n",
                INSIDE, WIDGETS, target_renders, WIDGETS - 1, other_renders);

    // Idle: the grid shown, nothing moves for 1 s of frames on the event loop.
    bench::PaintCounter counter;
    grid->installEventFilter(&counter);
    for (auto* c : containers) {
        c->installEventFilter(&counter);
        c->viewport_sprite()->installEventFilter(&counter);
    }
    for (int i = 0; i < 5; ++i) {
        engine.advance(1.0 / 30);
        QCoreApplication::processEvents();
    }
    counter.paints = 0;
    int renders_before = 0;
    for (auto* c : containers)
        renders_before += c->viewport_sprite()->picture()->renders();
    int idle_frames = 0;
    for (; idle_frames < 30; ++idle_frames) {
        engine.advance(1.0 / 30);
        bench::run_for(33);
    }
    int renders_after = 0;
    for (auto* c : containers)
        renders_after += c->viewport_sprite()->picture()->renders();
    std::printf("idle grid shown, %d frames over 1 s: %d repaints of the grid, its containers and "
                "sprites, %d canvas renders\n",
                idle_frames, counter.paints, renders_after - renders_before);

    std::fflush(stdout);
    delete panel_canvas;
    delete grid_canvas;
    return 0;
}
