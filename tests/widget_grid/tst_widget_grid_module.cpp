#include "support/fake_wm.h"
#include "support/input_events.h"
#include "support/module_world.h"
#include "support/port_widget_checks.h"
#include "support/widget_host_file.h"
#include "support/widget_scenes.h"

#include "data_router/data_router.h"
#include "oru_widgets/io_port_widget.h"
#include "oru_widgets/oru_widgets.h"
#include "oru_widgets/oru_widgets_module.h"
#include "oru_widgets/text_edit_widget.h"
#include "platform/end.h"
#include "platform/func_ref.h"
#include "platform/meta.h"
#include "platform/scene_registry.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/node_selector.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/services/widgets_service.h"
#include "tuvi/tuvi.h"
#include "widget_grid/canvas_container.h"
#include "widget_grid/widget_grid_control.h"
#include "widget_grid/widget_grid_module.h"
#include "widget_panels/panel_viewport.h"
#include "widget_panels/reshape_control.h"
#include "widget_panels/widget_factories_panel.h"
#include "widget_panels/widget_panel_gui.h"
#include "widget_panels/widget_panel_task.h"
#include "widget_panels/widget_panels_main_gui.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tuvi_test;
using E = platform::InputEvent;
using widget_grid::CanvasContainer;
using widget_grid::WidgetGridControl;
using widget_grid::WidgetGridModule;
using widget_panels::WidgetPanelTask;

namespace {

const QString TEXT_ID = QStringLiteral("oru_widgets.text_edit_widget");

// The application's resources, the oru_widgets module and a fake wm; the grid
// module starts with start_module().
struct World : FakeWmScene, ModuleWorld<WidgetGridModule> {
    World() { wm = dynamic_cast<FakeWm*>(fixture->core()->gui()); }
    widget_panels::WidgetPanelsMainGui* main() const { return module->main_gui_task()->get_gui(); }
    WidgetPanelTask* editor(const QString& n) const { return module->editor(n); }
    WidgetGridControl* grid(const QString& n) const { return widget_grid::grid_of(editor(n)); }

    FakeWm* wm = nullptr;
};

} // namespace

class TstWidgetGridModule : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void start_makes_folder_service_and_main_task();
    void first_grid_is_number_one();
    void next_grid_takes_the_smallest_free_number();
    void kill_closes_the_editor_and_keeps_its_file();
    void saved_grid_comes_back_after_restart();
    void chosen_port_adds_a_configured_port_widget_at_the_origin();
    void port_and_text_widgets_take_drops_in_a_grid();
    void late_factories_appear_in_the_list();
    void service_taken_is_logged_and_list_stays_empty();
};

void TstWidgetGridModule::initTestCase() {
    register_widget_scenes();
    widget_grid::register_scenes();
}

void TstWidgetGridModule::start_makes_folder_service_and_main_task() {
    World w;
    w.start_module();
    QVERIFY(QFileInfo(w.data(QStringLiteral("etc/widget_grids"))).isDir());
    auto* service = w.core()->get_service(QStringLiteral("widget_grid_service"));
    QVERIFY(service);
    QCOMPARE(service, w.module->service());
    // It collected the factories published before it started.
    QVERIFY(w.module->service()->get_widget_factory_tasks().contains(w.factory(TEXT_ID)));
    const int main_task = w.module->main_gui_task()->get_task_id();
    QCOMPARE(w.core()->get_task(main_task)->name(), QStringLiteral("Widget Grids"));
    QVERIFY(w.main()->items().isEmpty());
    QVERIFY(w.module->widget_grid_editors()->children().isEmpty());
    QCOMPARE(w.fixture->log_texts(QStringLiteral("notice")), QStringList{QStringLiteral("Ready")});
    QCOMPARE(w.fixture->log_texts(QStringLiteral("debug")).size(), 1);
    QVERIFY(w.fixture->log_texts().isEmpty());
    // The service asks the module for editors, and goes with the module.
    WidgetPanelTask* t = w.module->service()->add_widget_grid_editor();
    QVERIFY(t);
    QCOMPARE(t, w.editor(QStringLiteral("1")));
    QPointer<widget_grid::WidgetGridService> kept = w.module->service();
    delete w.module;
    w.module = nullptr;
    QVERIFY(!kept);
    QVERIFY(!w.core()->get_service(QStringLiteral("widget_grid_service")));
}

void TstWidgetGridModule::first_grid_is_number_one() {
    World w;
    w.start_module();
    WidgetPanelTask* t = w.module->add_widget_grid_editor();
    QVERIFY(t);
    QCOMPARE(t, w.editor(QStringLiteral("1")));
    QCOMPARE(t->objectName(), QStringLiteral("1"));
    QCOMPARE(t->parent(), w.module->widget_grid_editors());
    QCOMPARE(w.core()->get_task(t->task_id())->name(), QStringLiteral("Widget Grid 1"));
    QCOMPARE(w.core()->get_task(t->task_id())->get_parent_task_id(),
             w.module->main_gui_task()->get_task_id());
    QCOMPARE(t->gui()->objectName(), QStringLiteral("widget_grid_editor_gui"));
    WidgetGridControl* grid = w.grid(QStringLiteral("1"));
    QVERIFY(grid);
    QCOMPARE(grid->objectName(), QStringLiteral("grid_control"));
    // On the stage, which the grid area's viewport shows fitted.
    QCOMPARE(grid->parent(), t->gui()->stage());
    QCOMPARE(t->gui()->viewport()->parent(), t->gui()->grid_area());
    QCOMPARE(t->gui()->viewport()->get_canvas(), t->gui()->stage_canvas());
    QCOMPARE(grid->io_ports_path_prefix(), QStringLiteral("tuvi/widget_grid_1/"));
    QCOMPARE(t->gui()->panel_file_path(),
             w.data(QStringLiteral("etc/widget_grids/widget_grid_editor_1.conf")));
    const QJsonObject list =
        QJsonDocument::fromJson(read_all(w.data(QStringLiteral("etc/widget_grids.conf")))).object();
    QCOMPARE(list.value(QStringLiteral("panels")).toArray().size(), 1);
    QCOMPARE(list.value(QStringLiteral("panels"))[0][QStringLiteral("id")].toString(),
             QStringLiteral("1"));
    // The factories list is the grid service's; a widget from it is named by
    // its product name and reads the grid's prefix under the panel's name too.
    QVERIFY(!t->gui()->factories_panel()->items().isEmpty());
    CanvasContainer* c = grid->add_widget(w.factory(TEXT_ID), {0, 0});
    QVERIFY(c);
    QCOMPARE(c->get_widget_name(), QStringLiteral("Text Edit 1"));
    QVERIFY(w.fixture->router()->has_output_port(
        QStringLiteral("tuvi/widget_grid_1/Text Edit 1/text")));
}

void TstWidgetGridModule::next_grid_takes_the_smallest_free_number() {
    World w;
    CoreFixture::write_file(
        w.data(QStringLiteral("etc/widget_grids.conf")),
        R"({"version":0,"panels":[{"id":"1","label":"Widget Grid 1","disabled":false},)"
        R"({"id":"3","label":"Widget Grid 3","disabled":false}]})");
    w.start_module();
    QVERIFY(w.editor(QStringLiteral("1")) && w.editor(QStringLiteral("3")));
    WidgetPanelTask* t = w.module->add_widget_grid_editor();
    QCOMPARE(t->objectName(), QStringLiteral("2"));
    QCOMPARE(w.grid(QStringLiteral("3"))->io_ports_path_prefix(),
             QStringLiteral("tuvi/widget_grid_3/"));
    // Removed through the list, a number is free again at once: 1, 2, 3, remove 2, add, 2.
    widget_panels::WidgetPanelsMainGui* list = w.main();
    list->press_item(list->item(QStringLiteral("2")));
    list->button(QStringLiteral("remove"))->click();
    QVERIFY(!list->item(QStringLiteral("2")));
    WidgetPanelTask* again = w.module->add_widget_grid_editor();
    QVERIFY(again && again != t);
    QCOMPARE(again->objectName(), QStringLiteral("2"));
    QCOMPARE(w.module->add_widget_grid_editor()->objectName(), QStringLiteral("4"));
}

void TstWidgetGridModule::kill_closes_the_editor_and_keeps_its_file() {
    World w;
    w.start_module();
    WidgetPanelTask* t = w.module->add_widget_grid_editor();
    w.grid(QStringLiteral("1"))->add_widget(w.factory(TEXT_ID), {0, 0});
    t->gui()->save();
    const QString file = t->gui()->panel_file_path();
    const QByteArray saved = read_all(file);
    QVERIFY(saved.contains("Text Edit 1"));
    const int id = t->task_id();
    w.core()->get_task(id)->op(tuvi::task_keys::KILL).call();
    QVERIFY(w.core()->get_task_properties(id).isNull());
    QCOMPARE(w.editor(QStringLiteral("1")), t);
    QCOMPARE(read_all(file), saved);
    QCOMPARE(w.grid(QStringLiteral("1"))->get_widget_containers().size(), 1);
}

void TstWidgetGridModule::saved_grid_comes_back_after_restart() {
    World w;
    w.start_module();
    w.module->add_widget_grid_editor();
    CanvasContainer* c = w.grid(QStringLiteral("1"))->add_widget(w.factory(TEXT_ID), {40, 80});
    c->rotate();
    auto* text = dynamic_cast<oru_widgets::TextEditWidget*>(c->get_widget());
    QVERIFY(text);
    text->editor()->setPlainText(QStringLiteral("kept"));
    w.editor(QStringLiteral("1"))->gui()->save();
    w.restart();
    const auto cs = w.grid(QStringLiteral("1"))->get_widget_containers();
    QCOMPARE(cs.size(), 1);
    QCOMPARE(cs[0]->pos(), QPoint(40, 80));
    QCOMPARE(cs[0]->get_widget_orientation(), 1);
    text = dynamic_cast<oru_widgets::TextEditWidget*>(cs[0]->get_widget());
    QVERIFY(text);
    QCOMPARE(text->editor()->toPlainText(), QStringLiteral("kept"));
}

void TstWidgetGridModule::chosen_port_adds_a_configured_port_widget_at_the_origin() {
    World w;
    w.start_module();
    WidgetPanelTask* t = w.module->add_widget_grid_editor();
    widget_panels::WidgetPanelGui* gui = t->gui();
    auto* router = w.fixture->router();
    auto* out = router->add_output_port(QStringLiteral("host/clipboard/text"), QStringLiteral("c"));
    gui->button(QStringLiteral("add_output_port_button"))->click();
    QVERIFY(gui->port_selector());
    QCOMPARE(gui->port_selector()->objectName(), QStringLiteral("output_node_selector"));
    QCOMPARE(gui->port_selector()->root_object(), router->output_root());
    gui->add_port_widget(out);
    QVERIFY(!gui->port_selector());
    check_one_output_port_widget_at_origin(w.grid(QStringLiteral("1"))->get_widget_containers(),
                                           QStringLiteral("host/clipboard/text"));
    if (QTest::currentTestFailed())
        return;
    // The input button picks from the input tree; back closes the selector.
    gui->button(QStringLiteral("add_input_port_button"))->click();
    QCOMPARE(gui->port_selector()->objectName(), QStringLiteral("input_node_selector"));
    QCOMPARE(gui->port_selector()->root_object(), router->input_root());
    QVERIFY(gui->go_back());
    QVERIFY(!gui->port_selector());
    router->remove_port(out);
}

void TstWidgetGridModule::port_and_text_widgets_take_drops_in_a_grid() {
    World w;
    w.start_module();
    w.module->add_widget_grid_editor();
    WidgetGridControl* grid = w.grid(QStringLiteral("1"));
    auto* router = w.fixture->router();
    auto* out = router->add_output_port(QStringLiteral("host/clipboard/text"), QStringLiteral("c"));
    out->put_data(QStringLiteral("carried"));
    auto* in = router->add_input_port(QStringLiteral("host/clipboard/set"), QStringLiteral("c"));
    const int pf = w.factory(QStringLiteral("oru_widgets.io_port_widget"));
    CanvasContainer* source = grid->add_widget(pf, {0, 0});
    CanvasContainer* sink = grid->add_widget(pf, {200, 0});
    CanvasContainer* text = grid->add_widget(w.factory(TEXT_ID), {0, 200});
    text->rotate(); // turned: drops still land
    static_cast<oru_widgets::IoPortWidget*>(source->get_widget())
        ->configure(data_router::PORT_TYPE_OUTPUT, out->get_port_path(), {});
    static_cast<oru_widgets::IoPortWidget*>(sink->get_widget())
        ->configure(data_router::PORT_TYPE_INPUT, in->get_port_path(), {});
    // A finger on the output port widget picks up its value; lifted over the
    // input port widget it puts it there.
    grid->_canvas_input(touch(2, {60, 60}, true));
    QWidget* control = w.wm->dangling.value(2);
    QVERIFY(control);
    QCOMPARE(platform::get_meta(control, QStringLiteral("data")),
             QVariant(QStringLiteral("carried")));
    out->put_data(QStringLiteral("later"));
    grid->_canvas_input(touch(2, {260, 60}, false));
    QCOMPARE(in->get_data(), QVariant(QStringLiteral("carried")));
    // Lifted over the text edit widget, the value becomes its text.
    grid->_canvas_input(touch(1, {60, 60}, true));
    grid->_canvas_input(touch(1, {80, 260}, false));
    auto* editor = static_cast<oru_widgets::TextEditWidget*>(text->get_widget())->editor();
    QCOMPARE(editor->toPlainText(), QStringLiteral("later"));
    router->remove_port(out);
    router->remove_port(in);
}

void TstWidgetGridModule::late_factories_appear_in_the_list() {
    World w;
    w.start_module();
    WidgetPanelTask* t = w.module->add_widget_grid_editor();
    const int before = int(t->gui()->factories_panel()->items().size());
    const int late = w.core()->add_task(
        {{QStringLiteral("type"), QStringLiteral("widget_factory")},
         {QStringLiteral("product_id"), QStringLiteral("late")},
         {QStringLiteral("product_name"), QStringLiteral("Late Widget")},
         {QStringLiteral("create_widget_func"),
          platform::FuncRef::make([]() -> QObject* { return new QWidget; }).to_variant()}});
    const auto items = t->gui()->factories_panel()->items();
    QCOMPARE(int(items.size()), before + 1);
    QCOMPARE(items.last()->get_widget_factory_task_id(), late);
    QCOMPARE(items.last()->text(), QStringLiteral("Late Widget"));
    // Chosen, it adds a widget named after the product.
    emit t->gui()->factories_panel()->item_selected(items.last());
    QCOMPARE(w.grid(QStringLiteral("1"))->get_widget_containers().value(0)->get_widget_name(),
             QStringLiteral("Late Widget 1"));
    QVERIFY(t->gui()->factories_panel()->isHidden());
}

void TstWidgetGridModule::service_taken_is_logged_and_list_stays_empty() {
    World w;
    auto* other = new QObject;
    other->setObjectName(QStringLiteral("widget_grid_service"));
    QVERIFY(w.core()->add_service(other));
    w.fixture->clear_log();
    w.start_module();
    QVERIFY(!w.module->service());
    QVERIFY(w.fixture->log_texts().contains(QStringLiteral("Unable to add widget_grid service")));
    QCOMPARE(w.fixture->log_texts(QStringLiteral("notice")), QStringList{QStringLiteral("Ready")});
    WidgetPanelTask* t = w.module->add_widget_grid_editor();
    QVERIFY(t);
    QVERIFY(t->gui()->factories_panel()->items().isEmpty());
}

QTEST_MAIN(TstWidgetGridModule)
#include "tst_widget_grid_module.moc"
