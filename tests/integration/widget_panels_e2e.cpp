// A user builds a panel through the shell's input path, wires two of its widgets in
// the I/O ports connector, saves both, and finds everything again after the
// application starts anew on the same data directory.
#include "tuvi/tst_canvas_support.h"

#include "data_router/data_router.h"
#include "io_ports_connector/io_ports_connector.h"
#include "io_ports_connector/io_ports_connector_gui.h"
#include "io_ports_connector/io_ports_connector_module.h"
#include "oru_widgets/io_port_widget.h"
#include "oru_widgets/oru_widgets.h"
#include "oru_widgets/text_edit_widget.h"
#include "platform/paths.h"
#include "platform/resource_tree.h"
#include "platform/scene_registry.h"
#include "support/journey_app.h"
#include "support/private_network.h"
#include "support/widget_scenes.h"
#include "tuvi/lib/node_selector.h"
#include "tuvi/lib/widget_container.h"
#include "tuvi/lib/widget_panel.h"
#include "tuvi/services/host_info_service.h"
#include "widget_panels/reshape_grid.h"
#include "widget_panels/widget_factories_panel.h"
#include "widget_panels/widget_panel_gui.h"
#include "widget_panels/widget_panel_task.h"
#include "widget_panels/widget_panels_main_gui.h"
#include "widget_panels/widget_panels_module.h"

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

// The application on a desktop-sized screen, with the journey's own steps.
struct App : JourneyApp {
    explicit App(const QString& data_dir) : JourneyApp(data_dir, QSize(1280, 800)) {}
    io_ports_connector::IoPortsConnectorModule* connector() const {
        return module<io_ports_connector::IoPortsConnectorModule>();
    }
    widget_panels::WidgetPanelsModule* panels() const {
        return module<widget_panels::WidgetPanelsModule>();
    }
};

} // namespace

class WidgetPanelsE2e : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void panel_built_by_touch_comes_back_after_restart();
    void unsaved_text_survives_escape_and_ctrl_q();
};

void WidgetPanelsE2e::initTestCase() {
    if (!in_private_namespace())
        QSKIP("not inside a private network namespace: the application scans at start-up");
    register_widget_scenes();
    tuvi::register_wm_scenes();
    widget_panels::register_scenes();
    io_ports_connector::register_scenes();
}

void WidgetPanelsE2e::panel_built_by_touch_comes_back_after_restart() {
    QTemporaryDir data;
    const QString text_port = QStringLiteral("tuvi/widget_panel_1/Text Edit 1/text");
    {
        App app(data.path());
        auto* module = app.panels();
        QVERIFY(module);
        auto* main = module->main_gui_task()->get_gui();
        QCOMPARE(app.wm->active_task_id(), module->main_gui_task()->get_task_id());
        app.tap(main->button(QStringLiteral("new")));
        auto* task = module->panel_task(QStringLiteral("1"));
        QVERIFY(task);
        QCOMPARE(app.wm->active_task_id(), task->task_id());
        widget_panels::WidgetPanelGui* gui = task->gui();

        // A text edit widget from the factories list, and text typed into it.
        app.tap(gui->button(QStringLiteral("add_widget_button")));
        QVERIFY(!gui->factories_panel()->isHidden());
        widget_panels::WidgetFactoryItem* text_item = nullptr;
        for (auto* item : gui->factories_panel()->items())
            if (item->text() == QLatin1String("Text Edit"))
                text_item = item;
        QVERIFY(text_item);
        app.tap(text_item);
        QVERIFY(gui->factories_panel()->isHidden());
        auto containers = gui->panel()->get_widget_containers();
        QCOMPARE(containers.size(), 1);
        auto* text = dynamic_cast<oru_widgets::TextEditWidget*>(containers[0]->get_widget());
        QVERIFY(text);
        app.tap(gui->panel(), containers[0]->geometry().center()); // into the editor
        app.type(QStringLiteral("Hi tuvi"));
        QCOMPARE(text->editor()->toPlainText(), QStringLiteral("Hi tuvi"));
        QCOMPARE(qobject_cast<data_router::OutputPort*>(app.router->get_output_port(text_port))
                     ->get_data(),
                 QVariant(QStringLiteral("Hi tuvi")));

        // Move the text widget out of the way with the reshape grid.
        app.tap(gui->button(QStringLiteral("edit_widgets_button")));
        QCOMPARE(gui->controls().size(), 1);
        app.tap(gui->controls()[0]);
        QVERIFY(gui->selected_control());
        app.tap(gui->button(QStringLiteral("reshape")));
        auto* grid = gui->reshape_grid();
        const auto at = [&](QPoint p) {
            return control_in_view(app.wm->window(), app.view, grid, p);
        };
        auto* rc = tuvi::RootCanvas::instance();
        rc->handle_event(touch(0, at({205, 10}), true));
        rc->handle_event(drag(0, at({300, 60})));
        rc->handle_event(drag(0, at({470, 150})));
        rc->handle_event(touch(0, at({470, 150}), false));
        app.frames();
        QCOMPARE(containers[0]->geometry(), QRect(200, 0, 280, 160));
        app.tap(gui->button(QStringLiteral("edit_widgets_button")));
        QVERIFY(!gui->edit_mode());

        // A port widget for the text widget's output port, picked in the node selector.
        app.tap(gui->button(QStringLiteral("add_output_port_button")));
        QVERIFY(gui->port_selector());
        QVERIFY(app.tap_path(gui->port_selector(),
                             {QStringLiteral("tuvi"), QStringLiteral("widget_panel_1"),
                              QStringLiteral("Text Edit 1"), QStringLiteral("text")}));
        containers = gui->panel()->get_widget_containers();
        QCOMPARE(containers.size(), 2);
        auto* port = dynamic_cast<oru_widgets::IoPortWidget*>(containers[1]->get_widget());
        QVERIFY(port);
        QCOMPARE(port->port_path(), text_port);
        QCOMPARE(port->frame_color(), port->color_output);

        // A second text edit widget, at the panel's origin.
        app.tap(gui->button(QStringLiteral("add_widget_button")));
        for (auto* item : gui->factories_panel()->items())
            if (item->text() == QLatin1String("Text Edit"))
                text_item = item;
        app.tap(text_item);
        QCOMPARE(gui->panel()->get_widget_containers().size(), 3);
        app.tap(gui->button(QStringLiteral("save_button")));

        // The connector carries the first editor's text to the second one's lines.
        auto* connector = app.connector();
        QVERIFY(connector);
        app.wm->show_task(connector->task_id());
        app.frames();
        io_ports_connector::IoPortsConnectorGui* cgui = connector->gui();
        app.tap(cgui->button(QStringLiteral("add_connection_button")));
        QVERIFY(app.tap_path(cgui->output_port_selector(),
                             {QStringLiteral("tuvi"), QStringLiteral("widget_panel_1"),
                              QStringLiteral("Text Edit 1"), QStringLiteral("text")}));
        QVERIFY(app.tap_path(cgui->input_port_selector(),
                             {QStringLiteral("tuvi"), QStringLiteral("widget_panel_1"),
                              QStringLiteral("Text Edit 2"), QStringLiteral("append(line)")}));
        QCOMPARE(cgui->items().size(), 1);
        app.tap(cgui->button(QStringLiteral("save_button")));
    }
    const QJsonObject saved = [&] {
        QFile f(data.path() + QStringLiteral("/etc/widget_panels.d/widget_panel_1.conf"));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object()
                                           : QJsonObject();
    }();
    QCOMPARE(saved.value(QStringLiteral("widget_containers")).toArray().size(), 3);

    App again(data.path());
    auto* module = again.panels();
    QVERIFY(module);
    auto* task = module->panel_task(QStringLiteral("1"));
    QVERIFY(task);
    QCOMPARE(again.core->get_task(task->task_id())->name(), QStringLiteral("Widget Panel 1"));
    const auto containers = task->gui()->panel()->get_widget_containers();
    QCOMPARE(containers.size(), 3);
    QCOMPARE(containers[0]->get_widget_name(), QStringLiteral("Text Edit 1"));
    QCOMPARE(containers[0]->geometry(), QRect(200, 0, 280, 160));
    auto* text = dynamic_cast<oru_widgets::TextEditWidget*>(containers[0]->get_widget());
    QVERIFY(text);
    QCOMPARE(text->editor()->toPlainText(), QStringLiteral("Hi tuvi"));
    auto* port = dynamic_cast<oru_widgets::IoPortWidget*>(containers[1]->get_widget());
    QVERIFY(port);
    QCOMPARE(port->port_path(), text_port);
    QCOMPARE(port->frame_color(), port->color_output);
    QVERIFY(again.router->has_input_port(
        QStringLiteral("tuvi/widget_panel_1/Text Edit 1/append(line)")));

    // The saved connection is made again and carries what is typed into the first
    // editor to the second one.
    const QString second_in = QStringLiteral("tuvi/widget_panel_1/Text Edit 2/append(line)");
    QVERIFY(again.router->has_connection(text_port, second_in));
    auto* second = dynamic_cast<oru_widgets::TextEditWidget*>(containers[2]->get_widget());
    QVERIFY(second);
    const QString before = second->editor()->toPlainText();
    again.wm->show_task(task->task_id());
    again.frames();
    again.tap(task->gui()->panel(), QPoint(300, 40)); // into the first editor, moved right
    again.type(QStringLiteral("!"));
    QCOMPARE(text->editor()->toPlainText(), QStringLiteral("Hi tuvi!"));
    QVERIFY2(second->editor()->toPlainText() != before &&
                 second->editor()->toPlainText().contains(QStringLiteral("Hi tuvi!")),
             qPrintable(second->editor()->toPlainText()));
}

// Text typed into a panel and never saved: Escape leaves the application
// running, Ctrl+Q saves the panel before it ends, and the text is there again.
void WidgetPanelsE2e::unsaved_text_survives_escape_and_ctrl_q() {
    QTemporaryDir data;
    {
        App app(data.path());
        int quits = 0;
        app.wm->quit = [&] { ++quits; };
        auto* module = app.panels();
        QVERIFY(module);
        app.tap(module->main_gui_task()->get_gui()->button(QStringLiteral("new")));
        auto* task = module->panel_task(QStringLiteral("1"));
        QVERIFY(task);
        widget_panels::WidgetPanelGui* gui = task->gui();
        app.tap(gui->button(QStringLiteral("add_widget_button")));
        for (auto* item : gui->factories_panel()->items())
            if (item->text() == QLatin1String("Text Edit"))
                app.tap(item);
        QCOMPARE(gui->panel()->get_widget_containers().size(), 1);
        app.tap(gui->panel(), gui->panel()->get_widget_containers()[0]->geometry().center());
        app.type(QStringLiteral("Kept"));
        QWindow* window = app.view->windowHandle();
        QVERIFY(window);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(quits, 0);
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 1);
    }
    App again(data.path());
    auto* task = again.panels()->panel_task(QStringLiteral("1"));
    QVERIFY(task);
    const auto containers = task->gui()->panel()->get_widget_containers();
    QCOMPARE(containers.size(), 1);
    auto* text = dynamic_cast<oru_widgets::TextEditWidget*>(containers[0]->get_widget());
    QVERIFY(text);
    QCOMPARE(text->editor()->toPlainText(), QStringLiteral("Kept"));
}

TUVI_TEST_MAIN_ON_SCREEN(WidgetPanelsE2e, 1280, 800)

#include "widget_panels_e2e.moc"
