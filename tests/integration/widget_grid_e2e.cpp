// A user builds a grid through the shell's input path: a text edit widget typed
// into with key events and a port widget for its text, turned E; the grid is
// saved and everything is back after the application starts anew on the same
// data directory.
#include "tuvi/tst_canvas_support.h"

#include "data_router/data_router.h"
#include "oru_widgets/io_port_widget.h"
#include "oru_widgets/oru_widgets.h"
#include "oru_widgets/text_edit_widget.h"
#include "support/journey_app.h"
#include "support/private_network.h"
#include "support/widget_scenes.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/node_selector.h"
#include "tuvi/services/host_info_service.h"
#include "widget_grid/canvas_container.h"
#include "widget_grid/widget_grid_control.h"
#include "widget_grid/widget_grid_module.h"
#include "widget_panels/reshape_control.h"
#include "widget_panels/reshape_grid.h"
#include "widget_panels/widget_factories_panel.h"
#include "widget_panels/widget_panel_gui.h"
#include "widget_panels/widget_panel_task.h"
#include "widget_panels/widget_panels_main_gui.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tuvi_test;
using E = platform::InputEvent;

namespace {

struct App : JourneyApp {
    explicit App(const QString& data_dir) : JourneyApp(data_dir, QSize(1280, 800)) {}
    widget_grid::WidgetGridModule* grids() const { return module<widget_grid::WidgetGridModule>(); }
    void choose_factory(widget_panels::WidgetPanelGui* gui, const QString& name) {
        tap(gui->button(QStringLiteral("add_widget_button")));
        for (auto* item : gui->factories_panel()->items())
            if (item->text() == name) {
                tap(item);
                return;
            }
        QFAIL("no such factory");
    }
};

} // namespace

class WidgetGridE2e : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void grid_built_by_touch_and_keys_comes_back_after_restart();
};

void WidgetGridE2e::initTestCase() {
    if (!in_private_namespace())
        QSKIP("not inside a private network namespace: the application scans at start-up");
    register_widget_scenes();
    tuvi::register_wm_scenes();
    widget_grid::register_scenes();
}

void WidgetGridE2e::grid_built_by_touch_and_keys_comes_back_after_restart() {
    QTemporaryDir data;
    const QString text_port = QStringLiteral("tuvi/widget_grid_1/text_edit1/text");
    {
        App app(data.path());
        auto* module = app.grids();
        QVERIFY(module);
        app.wm->show_task(module->main_gui_task()->get_task_id());
        app.frames();
        app.tap(module->main_gui_task()->get_gui()->button(QStringLiteral("new")));
        widget_panels::WidgetPanelTask* task = module->editor(QStringLiteral("1"));
        QVERIFY(task);
        QCOMPARE(app.wm->active_task_id(), task->task_id());
        QCOMPARE(app.core->get_task(task->task_id())->name(), QStringLiteral("Widget Grid 1"));
        widget_panels::WidgetPanelGui* gui = task->gui();
        widget_grid::WidgetGridControl* grid = widget_grid::grid_of(task);

        // A text edit widget from the factories list, typed into with keys.
        app.choose_factory(gui, QStringLiteral("Text Edit"));
        QVERIFY(gui->factories_panel()->isHidden());
        auto containers = grid->get_widget_containers();
        QCOMPARE(containers.size(), 1);
        QCOMPARE(containers[0]->get_widget_name(), QStringLiteral("text_edit1"));
        auto* text = dynamic_cast<oru_widgets::TextEditWidget*>(containers[0]->get_widget());
        QVERIFY(text);
        app.tap(grid, QPoint(60, 40));
        QCOMPARE(grid->keyboard_container(), containers[0]);
        // What the person sees of the widget's canvas, before and after typing.
        const QSizeF size(containers[0]->size());
        const QRect seen = QRectF(control_in_view(app.wm->window(), app.view, grid, QPointF(0, 0)),
                                  control_in_view(app.wm->window(), app.view, grid,
                                                  QPointF(size.width(), size.height())))
                               .toRect();
        for (int i = 0; i < 4; ++i)
            app.frames();
        const QImage before = app.view->grab(seen).toImage();
        app.type(QStringLiteral("Hi grid"));
        QCOMPARE(text->editor()->toPlainText(), QStringLiteral("Hi grid"));
        QCOMPARE(qobject_cast<data_router::OutputPort*>(app.router->get_output_port(text_port))
                     ->access_data(),
                 QVariant(QStringLiteral("Hi grid")));
        // The change goes from the widget's canvas through the sprite to the
        // screen's canvas, one event round each.
        for (int i = 0; i < 4; ++i)
            app.frames();
        QVERIFY(app.view->grab(seen).toImage() != before);

        // Moved out of the way with the reshape grid.
        app.tap(gui->button(QStringLiteral("edit_widgets_button")));
        QCOMPARE(gui->controls().size(), 1);
        app.tap(gui->controls()[0]);
        app.tap(gui->button(QStringLiteral("reshape")));
        auto* reshape = gui->reshape_grid();
        const auto at = [&](QPoint p) {
            return control_in_view(app.wm->window(), app.view, reshape, p);
        };
        auto* rc = tuvi::RootCanvas::instance();
        rc->handle_event(touch(0, at({205, 10}), true));
        rc->handle_event(drag(0, at({470, 150})));
        rc->handle_event(touch(0, at({470, 150}), false));
        app.frames();
        QCOMPARE(containers[0]->geometry(), QRect(200, 0, 280, 160));
        app.tap(gui->button(QStringLiteral("edit_widgets_button")));

        // A port widget for the editor's output, picked in the node selector,
        // lands at the grid's origin; then turned to E.
        app.tap(gui->button(QStringLiteral("add_output_port_button")));
        QVERIFY(gui->port_selector());
        QVERIFY(app.tap_path(gui->port_selector(),
                             {QStringLiteral("tuvi"), QStringLiteral("widget_grid_1"),
                              QStringLiteral("text_edit1"), QStringLiteral("text")}));
        containers = grid->get_widget_containers();
        QCOMPARE(containers.size(), 2);
        QCOMPARE(containers[1]->pos(), QPoint(0, 0));
        auto* port = dynamic_cast<oru_widgets::IoPortWidget*>(containers[1]->get_widget());
        QVERIFY(port);
        QCOMPARE(port->port_path(), text_port);
        app.tap(gui->button(QStringLiteral("edit_widgets_button")));
        app.tap(gui->controls()[1]);
        app.tap(gui->button(QStringLiteral("rotate")));
        app.tap(gui->button(QStringLiteral("edit_widgets_button")));
        QCOMPARE(containers[1]->get_widget_orientation(), 1);
        const QSize turned = containers[1]->get_widget_canvas()->size();
        QCOMPARE(turned, containers[1]->size().transposed());
        app.tap(gui->button(QStringLiteral("save_button")));
    }
    const QJsonObject saved = [&] {
        QFile f(data.path() + QStringLiteral("/etc/widget_grids/widget_grid_editor_1.conf"));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object()
                                           : QJsonObject();
    }();
    const QJsonArray entries = saved.value(QStringLiteral("widget_containers")).toArray();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[1][QStringLiteral("widget_orientation")].toInt(), 1);

    App again(data.path());
    auto* module = again.grids();
    QVERIFY(module);
    widget_panels::WidgetPanelTask* task = module->editor(QStringLiteral("1"));
    QVERIFY(task);
    QCOMPARE(again.core->get_task(task->task_id())->name(), QStringLiteral("Widget Grid 1"));
    widget_grid::WidgetGridControl* grid = widget_grid::grid_of(task);
    const auto containers = grid->get_widget_containers();
    QCOMPARE(containers.size(), 2);
    QCOMPARE(containers[0]->get_widget_name(), QStringLiteral("text_edit1"));
    QCOMPARE(containers[0]->geometry(), QRect(200, 0, 280, 160));
    auto* text = dynamic_cast<oru_widgets::TextEditWidget*>(containers[0]->get_widget());
    QVERIFY(text);
    QCOMPARE(text->editor()->toPlainText(), QStringLiteral("Hi grid"));
    auto* port = dynamic_cast<oru_widgets::IoPortWidget*>(containers[1]->get_widget());
    QVERIFY(port);
    QCOMPARE(containers[1]->get_widget_orientation(), 1);
    QCOMPARE(containers[1]->get_widget_canvas()->size(), containers[1]->size().transposed());
    QCOMPARE(port->port_path(), text_port);
    QCOMPARE(port->frame_color(), port->color_output);

    // Still typed into by keys after the restart, and the turned port widget
    // carries the text by finger onto the editor.
    again.wm->show_task(task->task_id());
    again.frames();
    again.tap(grid, QPoint(300, 40));
    again.type(QStringLiteral("!"));
    QCOMPARE(text->editor()->toPlainText(), QStringLiteral("Hi grid!"));
    auto* rc = tuvi::RootCanvas::instance();
    const QPointF on_port = control_in_view(again.wm->window(), again.view, grid, QPoint(60, 60));
    const QPointF on_text = control_in_view(again.wm->window(), again.view, grid, QPoint(300, 80));
    rc->handle_event(touch(1, on_port, true));
    again.frames(0.05);
    text->editor()->setPlainText(QStringLiteral("replaced"));
    rc->handle_event(drag(1, on_text));
    rc->handle_event(touch(1, on_text, false));
    again.frames();
    QCOMPARE(text->editor()->toPlainText(), QStringLiteral("Hi grid!"));
}

TUVI_TEST_MAIN_ON_SCREEN(WidgetGridE2e, 1280, 800)

#include "widget_grid_e2e.moc"
