// A panel of 100 port widgets in the shell: milliseconds of work per frame while
// a finger carries a value across it (input through the root canvas, then the
// repaint of the view), the repaints of an idle shown panel, and the time to
// load a saved 100-widget panel.
#include "../bench_shell.h"

#include "oru_widgets/io_port_widget.h"
#include "platform/node.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/widget_container.h"
#include "tuvi/lib/widget_factory_task.h"
#include "tuvi/lib/widget_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int WIDGETS = 100;
constexpr int FRAMES = 600;

} // namespace

using bench::finger;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Shell shell;
    platform::Engine& engine = shell.engine;
    auto* router = shell.router;
    auto* core = shell.core;
    auto* view = shell.view;

    auto* canvas = new tuvi::Canvas(&shell.root);
    auto* form = new QWidget;
    form->resize(1280, 736);
    auto* panel = new tuvi::WidgetPanel(form);
    panel->setGeometry(0, 0, 1280, 736);
    canvas->set_content(form);
    core->add_task({{QStringLiteral("name"), QStringLiteral("bench")},
                    {QStringLiteral("canvas"), QVariant::fromValue<QObject*>(canvas)}});
    platform::make_ready(panel);
    panel->set_io_ports_path_prefix(QStringLiteral("tuvi/bench/"));
    tuvi::WidgetFactoryTask factory;
    factory.publish(QStringLiteral("Port"), QStringLiteral("oru_widgets.io_port_widget"),
                    [] { return static_cast<QObject*>(new oru_widgets::IoPortWidget); });
    std::vector<data_router::OutputPort*> ports;
    for (int i = 0; i < WIDGETS; ++i) {
        const int col = i % 10;
        const int row = i / 10;
        const QString path = QStringLiteral("bench/out%1").arg(i);
        ports.push_back(router->add_output_port(path, i));
        tuvi::WidgetContainer* c =
            panel->add_widget(factory.id(), QPointF(col * 120 + 20, row * 70 + 10));
        c->set_size(QSize(110, 64));
        dynamic_cast<oru_widgets::IoPortWidget*>(c->get_widget())
            ->configure(i % 2 ? data_router::PORT_TYPE_INPUT : data_router::PORT_TYPE_OUTPUT, path,
                        QString());
    }
    QCoreApplication::sendPostedEvents();
    // The panel is on screen before the finger comes: its first display (every
    // widget's picture drawn once) is timed apart from the drag.
    QElapsedTimer shown;
    shown.start();
    view->repaint();
    engine.advance(1.0 / 120);
    QCoreApplication::processEvents();
    const double first_display_ms = double(shown.nsecsElapsed()) / 1e6;

    auto* rc = tuvi::RootCanvas::instance();
    const QPointF start(75, 40);
    rc->handle_event(finger(start, true));
    if (!shell.wm->get_dangling_control(0)) {
        std::printf("no value picked up at the press\n");
        return 1;
    }
    bench::PaintCounter frame_paints;
    for (auto* c : panel->get_widget_containers())
        c->installEventFilter(&frame_paints);
    // A zigzag over every row of widgets.
    const std::vector<double> ms = bench::zigzag_drag(shell, FRAMES, 10, QRectF(20, 10, 1180, 690));
    rc->handle_event(finger(QPointF(20, 700), false));
    QElapsedTimer full;
    full.start();
    constexpr int GRABS = 20;
    for (int i = 0; i < GRABS; ++i)
        (void)view->grab();
    const double full_ms = double(full.nsecsElapsed()) / 1e6 / GRABS;
    const double first = ms.front();
    std::printf("drag over %d port widgets, %d frames: mean %.3f ms, p50 %.3f ms, p99 %.3f ms, max "
                "%.3f ms per frame\n",
                WIDGETS, FRAMES, bench::mean(ms), bench::percentile(ms, 0.5),
                bench::percentile(ms, 0.99), bench::percentile(ms, 1.0));
    std::printf("  first display of the panel %.3f ms; first frame of the drag %.3f ms; containers "
                "repainted during the drag: %d; a full redraw of "
                "the view: %.3f ms\n",
                first_display_ms, first, frame_paints.paints, full_ms);

    // Idle: nothing moves for 2 s of frames.
    bench::PaintCounter counter;
    for (auto* c : panel->get_widget_containers())
        c->installEventFilter(&counter);
    panel->installEventFilter(&counter);
    for (int i = 0; i < 10; ++i) {
        engine.advance(1.0 / 30);
        QCoreApplication::processEvents();
    }
    counter.paints = 0;
    QElapsedTimer idle;
    idle.start();
    int frames_run = 0;
    while (idle.elapsed() < 2000) {
        engine.advance(1.0 / 30);
        QCoreApplication::processEvents();
        ++frames_run;
    }
    std::printf(
        "idle panel shown, %d frames over 2 s: %d repaints of the panel and its containers\n",
        frames_run, counter.paints);

    const QString file = shell.data.path() + QStringLiteral("/panel.conf");
    panel->save_to_file(file);
    constexpr int LOADS = 20;
    QElapsedTimer load;
    load.start();
    for (int i = 0; i < LOADS; ++i) {
        panel->load_from_file(file);
        engine.flush_end_of_frame();
    }
    std::printf("load of a saved %d-widget panel: %.2f ms (mean of %d)\n",
                int(panel->get_widget_containers().size()),
                double(load.nsecsElapsed()) / 1e6 / LOADS, LOADS);

    std::fflush(stdout);
    // The task's canvas goes before the core and its wm.
    delete canvas;
    return 0;
}
