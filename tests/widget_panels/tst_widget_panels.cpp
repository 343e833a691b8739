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
#include "platform/scene_registry.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/lib/node_selector.h"
#include "tuvi/lib/widget_container.h"
#include "tuvi/lib/widget_factory_task.h"
#include "tuvi/lib/widget_frame.h"
#include "tuvi/lib/widget_panel.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/services/widgets_service.h"
#include "tuvi/tuvi.h"
#include "widget_panels/panel_view.h"
#include "widget_panels/placement.h"
#include "widget_panels/reshape_control.h"
#include "widget_panels/reshape_grid.h"
#include "widget_panels/widget_factories_panel.h"
#include "widget_panels/widget_panel_gui.h"
#include "widget_panels/widget_panel_task.h"
#include "widget_panels/widget_panels_main_gui.h"
#include "widget_panels/widget_panels_module.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tuvi_test;
using widget_panels::ReshapeGrid;
using widget_panels::WidgetPanelGui;
using widget_panels::WidgetPanelsMainGui;
using widget_panels::WidgetPanelsModule;
using widget_panels::WidgetPanelTask;

namespace {

const QString TEXT_ID = QStringLiteral("oru_widgets.text_edit_widget");

void send_mouse(QWidget* w, QEvent::Type type, QPoint pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QJsonObject read_json(const QString& path) {
    return QJsonDocument::fromJson(read_all(path)).object();
}

// The application's resources, the widgets service and the oru_widgets module;
// the widget panels module starts with start_module().
struct World : ModuleWorld<WidgetPanelsModule> {
    using ModuleWorld::ModuleWorld;
    WidgetPanelsMainGui* main() const { return module->main_gui_task()->get_gui(); }
    WidgetPanelTask* panel_task(const QString& id) const { return module->panel_task(id); }
    WidgetPanelGui* gui(const QString& id) const { return panel_task(id)->gui(); }
    tuvi::WidgetPanel* panel(const QString& id) const { return gui(id)->panel(); }
};

} // namespace

class TstWidgetPanels : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void first_panel_on_fresh_installation();
    void removed_panel_comes_back_with_its_file();
    void remove_offers_undo_for_a_while();
    void save_says_how_it_went();
    void view_fits_uniformly_data();
    void view_fits_uniformly();
    void pinch_zooms_about_the_fingers_data();
    void pinch_zooms_about_the_fingers();
    void reshape_grid_snaps_outward_data();
    void reshape_grid_snaps_outward();
    void reshape_grid_press_and_release_paints_nothing();
    void edit_mode_reshapes_the_selected_widget();
    void selected_control_drags_on_the_grid();
    void raiselower_toggles_top_and_bottom();
    void rotate_and_delete_act_on_selection();
    void back_leaves_fullscreen_then_list_then_gives_up();
    void saving_after_deleting_everything_writes_an_empty_panel();
    void panel_saved_before_its_factory_fills_later();
    void toggle_hides_and_saves_disabled();
    void rename_edits_label_and_keeps_the_prefix_across_restarts();
    void kept_prefix_in_the_list_data();
    void kept_prefix_in_the_list();
    void kill_closes_task_and_keeps_the_panel();
    void bad_list_entries_are_skipped_and_not_rewritten_data();
    void bad_list_entries_are_skipped_and_not_rewritten();
    void unwritable_list_is_logged();
    void broken_files_are_logged_and_copied_aside();
    void port_buttons_add_configured_port_widgets();
    void factories_panel_lists_live_factories();
    void free_spot_near_the_middle_data();
    void free_spot_near_the_middle();
    void settings_tasks_close_with_their_panel();
    void control_widgets_get_product_names_data();
    void control_widgets_get_product_names();
};

void TstWidgetPanels::initTestCase() {
    register_widget_scenes();
    widget_panels::register_scenes();
}

void TstWidgetPanels::first_panel_on_fresh_installation() {
    World w;
    w.start_module();
    auto* core = w.core();
    const int main_task = w.module->main_gui_task()->get_task_id();
    QCOMPARE(core->get_task(main_task)->name(), QStringLiteral("Widget Panels"));
    QVERIFY(QFileInfo(w.data(QStringLiteral("etc/widget_panels.d"))).isDir());
    QVERIFY(w.main()->items().isEmpty());

    w.main()->button(QStringLiteral("new"))->click();
    QCOMPARE(w.main()->items().size(), 1);
    QCOMPARE(w.main()->items()[0]->objectName(), QStringLiteral("1"));
    QCOMPARE(w.main()->items()[0]->text(), QStringLiteral("Widget Panel 1"));
    WidgetPanelTask* t = w.panel_task(QStringLiteral("1"));
    QVERIFY(t);
    QCOMPARE(t->objectName(), QStringLiteral("widget_panel_1_task"));
    QCOMPARE(t->parent(), w.module->widget_panel_tasks());
    QCOMPARE(core->get_task(t->task_id())->name(), QStringLiteral("Widget Panel 1"));
    QCOMPARE(core->get_task(t->task_id())->get_parent_task_id(), main_task);
    QCOMPARE(w.panel(QStringLiteral("1"))->io_ports_path_prefix(),
             QStringLiteral("tuvi/widget_panel_1/"));
    QCOMPARE(w.gui(QStringLiteral("1"))->panel_file_path(),
             w.data(QStringLiteral("etc/widget_panels.d/widget_panel_1.conf")));
    const QJsonObject list = read_json(w.data(QStringLiteral("etc/widget_panels.conf")));
    QCOMPARE(list.value(QStringLiteral("version")).toInt(-1), 0);
    const QJsonArray panels = list.value(QStringLiteral("panels")).toArray();
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels[0].toObject().value(QStringLiteral("id")), QJsonValue(QStringLiteral("1")));
    QCOMPARE(panels[0].toObject().value(QStringLiteral("label")),
             QJsonValue(QStringLiteral("Widget Panel 1")));
    QCOMPARE(panels[0].toObject().value(QStringLiteral("disabled")), QJsonValue(false));
    // Selecting does not show anything by itself; a second item is numbered 2.
    w.main()->button(QStringLiteral("new"))->click();
    w.main()->items()[0]->click();
    QCOMPARE(w.main()->selected_item(), w.main()->items()[0]);
    w.main()->items()[1]->click();
    QVERIFY(!w.main()->items()[0]->isChecked());
    QCOMPARE(w.main()->selected_item()->objectName(), QStringLiteral("2"));
}

void TstWidgetPanels::remove_offers_undo_for_a_while() {
    World w;
    w.start_module();
    WidgetPanelsMainGui* list = w.main();
    QPushButton* rename = list->button(QStringLiteral("rename"));
    QPushButton* remove = list->button(QStringLiteral("remove"));
    QPushButton* undo = list->button(QStringLiteral("undo"));
    // Rename and Remove need a selection.
    QVERIFY(!rename->isEnabled() && !remove->isEnabled());
    list->new_panel();
    list->new_panel();
    list->new_panel();
    QVERIFY(!rename->isEnabled());
    list->press_item(list->item(QStringLiteral("2")));
    QVERIFY(rename->isEnabled() && remove->isEnabled());
    list->rename_selected();
    list->rename_edit()->setText(QStringLiteral("Game Pad"));
    list->apply_rename();
    const QString prefix = w.panel_task(QStringLiteral("2"))->ports_prefix();
    QVERIFY(undo->isHidden());

    // Removed, then brought back within the time: same place, label and prefix.
    remove->click();
    QVERIFY(!rename->isEnabled());
    QVERIFY(!undo->isHidden());
    QVERIFY(!w.panel_task(QStringLiteral("2")));
    w.fixture->engine().advance(WidgetPanelsMainGui::UNDO_TIME - 1);
    undo->click();
    QVERIFY(undo->isHidden());
    QStringList ids;
    for (QPushButton* b : list->items())
        ids << b->objectName();
    QCOMPARE(ids, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    QCOMPARE(list->item(QStringLiteral("2"))->text(), QStringLiteral("Game Pad"));
    QVERIFY(w.panel_task(QStringLiteral("2")));
    QCOMPARE(w.panel_task(QStringLiteral("2"))->ports_prefix(), prefix);
    const QJsonArray saved = read_json(w.data(QStringLiteral("etc/widget_panels.conf")))
                                 .value(QStringLiteral("panels"))
                                 .toArray();
    QCOMPARE(saved.size(), 3);
    QCOMPARE(saved[1].toObject().value(QStringLiteral("label")).toString(),
             QStringLiteral("Game Pad"));

    // After the time, Undo is gone; a new panel ends the offer too.
    list->press_item(list->item(QStringLiteral("3")));
    remove->click();
    w.fixture->engine().advance(WidgetPanelsMainGui::UNDO_TIME + 0.1);
    QVERIFY(undo->isHidden());
    list->press_item(list->item(QStringLiteral("1")));
    remove->click();
    list->new_panel();
    QVERIFY(undo->isHidden());
    undo->click();
    QCOMPARE(list->items().size(), 2);
}

void TstWidgetPanels::save_says_how_it_went() {
    World w;
    w.start_module();
    w.main()->new_panel();
    WidgetPanelGui* gui = w.gui(QStringLiteral("1"));
    QPushButton* save = gui->button(QStringLiteral("save_button"));
    save->click();
    QCOMPARE(save->text(), QStringLiteral("Saved"));
    QVERIFY(QFile::exists(gui->panel_file_path()));
    w.fixture->engine().advance(WidgetPanelGui::SAVED_TIME + 0.1);
    QCOMPARE(save->text(), QStringLiteral("Save"));
    // A file that cannot be written says so.
    QFile::remove(gui->panel_file_path());
    QVERIFY(QDir().mkpath(gui->panel_file_path()));
    save->click();
    QCOMPARE(save->text(), QStringLiteral("Not saved"));
}

void TstWidgetPanels::removed_panel_comes_back_with_its_file() {
    World w;
    w.start_module();
    w.main()->new_panel();
    w.main()->new_panel();
    tuvi::WidgetContainer* c = w.panel(QStringLiteral("1"))->add_widget(w.factory(TEXT_ID), {0, 0});
    QVERIFY(c);
    auto* text = dynamic_cast<oru_widgets::TextEditWidget*>(c->get_widget());
    text->editor()->setPlainText(QStringLiteral("kept"));
    w.gui(QStringLiteral("1"))->button(QStringLiteral("save_button"))->click();
    const int old_task = w.panel_task(QStringLiteral("1"))->task_id();
    auto* router = w.fixture->router();
    QVERIFY(router->has_input_port(QStringLiteral("tuvi/widget_panel_1/Text Edit 1/text")));

    w.main()->press_item(w.main()->item(QStringLiteral("1")));
    w.main()->button(QStringLiteral("remove"))->click();
    QVERIFY(!w.panel_task(QStringLiteral("1")));
    QVERIFY(w.core()->get_task_properties(old_task).isNull());
    QVERIFY(!router->has_input_port(QStringLiteral("tuvi/widget_panel_1/Text Edit 1/text")));
    QVERIFY(!w.main()->selected_item());
    QCOMPARE(w.main()->items().size(), 1);
    QVERIFY(QFile::exists(w.data(QStringLiteral("etc/widget_panels.d/widget_panel_1.conf"))));

    // In the same frame: the new panel 1 takes the freed ports.
    w.main()->new_panel();
    QCOMPARE(w.main()->items().last()->objectName(), QStringLiteral("1"));
    const auto cs = w.panel(QStringLiteral("1"))->get_widget_containers();
    QCOMPARE(cs.size(), 1);
    text = dynamic_cast<oru_widgets::TextEditWidget*>(cs[0]->get_widget());
    QVERIFY(text);
    QCOMPARE(text->editor()->toPlainText(), QStringLiteral("kept"));
    QVERIFY(router->has_input_port(QStringLiteral("tuvi/widget_panel_1/Text Edit 1/text")));
    w.flush();
    QVERIFY(router->has_input_port(QStringLiteral("tuvi/widget_panel_1/Text Edit 1/text")));
    const QJsonArray ids = read_json(w.data(QStringLiteral("etc/widget_panels.conf")))
                               .value(QStringLiteral("panels"))
                               .toArray();
    QCOMPARE(ids.size(), 2);
    QCOMPARE(ids[0].toObject().value(QStringLiteral("id")).toString(), QStringLiteral("2"));
    QCOMPARE(ids[1].toObject().value(QStringLiteral("id")).toString(), QStringLiteral("1"));
}

void TstWidgetPanels::view_fits_uniformly_data() {
    QTest::addColumn<QSizeF>("design");
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<QRectF>("frame");
    QTest::newRow("desktop panel on an upright phone")
        << QSizeF(1280, 680) << QSizeF(480, 680) << QRectF(0, 212.5, 480, 255);
    QTest::newRow("desktop panel on a phone on its side")
        << QSizeF(1280, 680) << QSizeF(800, 360) << QRectF(61.18, 0, 677.65, 360);
    QTest::newRow("phone panel on a desktop, scaled up")
        << QSizeF(480, 680) << QSizeF(1280, 680) << QRectF(400, 0, 480, 680);
    QTest::newRow("same size") << QSizeF(800, 400) << QSizeF(800, 400) << QRectF(0, 0, 800, 400);
}

void TstWidgetPanels::view_fits_uniformly() {
    QFETCH(QSizeF, design);
    QFETCH(QSizeF, area);
    QFETCH(QRectF, frame);
    widget_panels::PanelView v;
    v.design = design;
    v.area = area;
    const QRectF f = v.frame();
    QVERIFY2(
        qAbs(f.x() - frame.x()) < 0.01 && qAbs(f.y() - frame.y()) < 0.01 &&
            qAbs(f.width() - frame.width()) < 0.01 && qAbs(f.height() - frame.height()) < 0.01,
        qPrintable(
            QStringLiteral("%1,%2 %3x%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())));
    // Never stretched; design and area points map back and forth.
    QVERIFY(qAbs(f.width() / f.height() - design.width() / design.height()) < 1e-9);
    const QPointF p(design.width() * 0.3, design.height() * 0.7);
    QVERIFY((v.to_design(v.to_area(p)) - p).manhattanLength() < 1e-9);
}

void TstWidgetPanels::pinch_zooms_about_the_fingers_data() {
    QTest::addColumn<QPointF>("a0");
    QTest::addColumn<QPointF>("b0");
    QTest::addColumn<QPointF>("a1");
    QTest::addColumn<QPointF>("b1");
    QTest::addColumn<double>("zoom");
    // Design 800x400 in an area of 400x200: fit 0.5.
    QTest::newRow("spread to twice the distance about the centre")
        << QPointF(150, 100) << QPointF(250, 100) << QPointF(100, 100) << QPointF(300, 100) << 2.0;
    QTest::newRow("spread off centre keeps the point under the fingers")
        << QPointF(100, 50) << QPointF(140, 50) << QPointF(80, 50) << QPointF(160, 50) << 2.0;
    QTest::newRow("pinch in stops at the fit")
        << QPointF(100, 100) << QPointF(300, 100) << QPointF(190, 100) << QPointF(210, 100) << 1.0;
    QTest::newRow("spread far stops at the largest zoom")
        << QPointF(199, 100) << QPointF(201, 100) << QPointF(0, 100) << QPointF(400, 100)
        << widget_panels::PanelView::MAX_ZOOM;
}

void TstWidgetPanels::pinch_zooms_about_the_fingers() {
    QFETCH(QPointF, a0);
    QFETCH(QPointF, b0);
    QFETCH(QPointF, a1);
    QFETCH(QPointF, b1);
    QFETCH(double, zoom);
    widget_panels::PanelView start;
    start.design = QSizeF(800, 400);
    start.area = QSizeF(400, 200);
    widget_panels::PinchZoom pinch;
    pinch.begin(start, a0, b0);
    const widget_panels::PanelView v = pinch.update(a1, b1);
    QCOMPARE(v.zoom, zoom);
    // The picture still covers the area where it is larger than it.
    const QRectF f = v.frame();
    QVERIFY(f.left() <= 1e-9 && f.right() >= 400 - 1e-9);
    if (zoom > 1.0 && zoom < widget_panels::PanelView::MAX_ZOOM) {
        const QPointF anchor = start.to_design((a0 + b0) / 2);
        QVERIFY((v.to_area(anchor) - (a1 + b1) / 2).manhattanLength() < 1e-6);
    }
}

void TstWidgetPanels::reshape_grid_snaps_outward_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("painted");
    QTest::newRow("(45,10)-(90,85)")
        << QPoint(45, 10) << QPoint(90, 85) << QRect(QPoint(40, 0), QPoint(119, 119));
    QTest::newRow("dragged up and left")
        << QPoint(90, 85) << QPoint(45, 10) << QRect(QPoint(40, 0), QPoint(119, 119));
    QTest::newRow("edges on the grid move out a cell")
        << QPoint(40, 40) << QPoint(80, 80) << QRect(QPoint(40, 40), QPoint(119, 119));
    QTest::newRow("one point") << QPoint(5, 5) << QPoint(6, 6) << QRect(0, 0, 40, 40);
}

void TstWidgetPanels::reshape_grid_snaps_outward() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, painted);
    ReshapeGrid grid;
    grid.resize(400, 400);
    QSignalSpy finished(&grid, &ReshapeGrid::finished);
    send_mouse(&grid, QEvent::MouseButtonPress, from);
    QVERIFY(grid.active());
    send_mouse(&grid, QEvent::MouseMove, (from + to) / 2);
    send_mouse(&grid, QEvent::MouseMove, to);
    QCOMPARE(grid.get_painted_rect().value_or(QRect()), painted);
    send_mouse(&grid, QEvent::MouseButtonRelease, to);
    QVERIFY(!grid.active());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(grid.get_painted_rect().value_or(QRect()), painted);
    grid.clear_painted_rect();
    QVERIFY(!grid.get_painted_rect());
}

void TstWidgetPanels::reshape_grid_press_and_release_paints_nothing() {
    World w;
    w.start_module();
    w.main()->new_panel();
    WidgetPanelGui* gui = w.gui(QStringLiteral("1"));
    tuvi::WidgetContainer* c = gui->panel()->add_widget(w.factory(TEXT_ID), {0, 0});
    c->set_rect(QRect(80, 80, 120, 80));
    gui->toggle_edit_mode(true);
    emit gui->controls()[0]->clicked();
    gui->button(QStringLiteral("reshape"))->click();
    QVERIFY(!gui->reshape_grid()->isHidden());
    send_mouse(gui->reshape_grid(), QEvent::MouseButtonPress, {45, 10});
    send_mouse(gui->reshape_grid(), QEvent::MouseButtonRelease, {45, 10});
    QVERIFY(gui->reshape_grid()->isHidden());
    QCOMPARE(c->geometry(), QRect(80, 80, 120, 80));
}

void TstWidgetPanels::edit_mode_reshapes_the_selected_widget() {
    World w;
    w.start_module();
    w.main()->new_panel();
    WidgetPanelGui* gui = w.gui(QStringLiteral("1"));
    auto* panel = gui->panel();
    tuvi::WidgetContainer* a = panel->add_widget(w.factory(TEXT_ID), {0, 0});
    tuvi::WidgetContainer* b = panel->add_widget(w.factory(TEXT_ID), {0, 0});
    b->set_rect(QRect(200, 200, 80, 80));
    QVERIFY(gui->edit_buttons()->isHidden());
    gui->button(QStringLiteral("edit_widgets_button"))->click();
    QVERIFY(gui->edit_mode() && panel->edit_mode());
    QVERIFY(!gui->edit_buttons()->isHidden() && !gui->reshape_controls()->isHidden());
    const auto controls = gui->controls();
    QCOMPARE(controls.size(), 2);
    QCOMPARE(controls[0]->get_control(), a);
    QCOMPARE(controls[1]->geometry(), b->geometry());
    QCOMPARE(controls[0]->shown_color(), QColor(0, 255, 0));
    // Pressing a control selects it; pressing another moves the selection.
    send_mouse(controls[1], QEvent::MouseButtonPress, {5, 5});
    send_mouse(controls[1], QEvent::MouseButtonRelease, {5, 5});
    QCOMPARE(gui->selected_control(), controls[1]);
    QCOMPARE(controls[1]->shown_color(), tuvi::canvas_style::ACCENT);
    QCOMPARE(controls[1]->grab().toImage().pixelColor(1, 1), tuvi::canvas_style::ACCENT);
    send_mouse(controls[0], QEvent::MouseButtonPress, {5, 5});
    send_mouse(controls[0], QEvent::MouseButtonRelease, {5, 5});
    QCOMPARE(gui->selected_control(), controls[0]);
    QVERIFY(!controls[1]->is_selected());

    gui->button(QStringLiteral("reshape"))->click();
    send_mouse(gui->reshape_grid(), QEvent::MouseButtonPress, {45, 10});
    send_mouse(gui->reshape_grid(), QEvent::MouseMove, {90, 85});
    send_mouse(gui->reshape_grid(), QEvent::MouseButtonRelease, {90, 85});
    QCOMPARE(a->geometry(), QRect(40, 0, 80, 120));
    QCOMPARE(controls[0]->geometry(), QRect(40, 0, 80, 120));
    QVERIFY(gui->reshape_grid()->isHidden());
    // Leaving edit mode drops the controls and the selection.
    gui->button(QStringLiteral("edit_widgets_button"))->click();
    QVERIFY(!panel->edit_mode());
    QVERIFY(gui->controls().isEmpty());
    QVERIFY(!gui->selected_control());
    // Edit buttons with nothing selected do nothing.
    gui->toggle_edit_mode(true);
    gui->rotate();
    gui->delete_selected();
    gui->raise_lower();
    QCOMPARE(panel->get_widget_containers(), (QList<tuvi::WidgetContainer*>{a, b}));
    QCOMPARE(a->get_widget_orientation(), 0);
}

void TstWidgetPanels::selected_control_drags_on_the_grid() {
    World w;
    w.start_module();
    w.main()->new_panel();
    WidgetPanelGui* gui = w.gui(QStringLiteral("1"));
    tuvi::WidgetContainer* c = gui->panel()->add_widget(w.factory(TEXT_ID), {0, 0});
    c->set_rect(QRect(40, 40, 80, 80));
    gui->toggle_edit_mode(true);
    auto* control = gui->controls()[0];
    // An unselected control is only selected by the press, not moved.
    send_mouse(control, QEvent::MouseButtonPress, {10, 10});
    send_mouse(control, QEvent::MouseMove, {60, 60});
    send_mouse(control, QEvent::MouseButtonRelease, {60, 60});
    QCOMPARE(c->pos(), QPoint(40, 40));
    send_mouse(control, QEvent::MouseButtonPress, {10, 10});
    send_mouse(control, QEvent::MouseMove, {10 + 57, 10 + 15});
    QCOMPARE(c->pos(), QPoint(80, 40));
    QCOMPARE(control->pos(), QPoint(80, 40));
    send_mouse(control, QEvent::MouseMove, {10 - 200, 10 + 81});
    QCOMPARE(c->pos(), QPoint(0, 120)); // never off the panel's top-left
    send_mouse(control, QEvent::MouseButtonRelease, {10, 10});
    QCOMPARE(control->mode(), widget_panels::ReshapeControl::MODE_INACTIVE);
}

void TstWidgetPanels::raiselower_toggles_top_and_bottom() {
    World w;
    w.start_module();
    w.main()->new_panel();
    WidgetPanelGui* gui = w.gui(QStringLiteral("1"));
    auto* panel = gui->panel();
    tuvi::WidgetContainer* a = panel->add_widget(w.factory(TEXT_ID), {0, 0});
    tuvi::WidgetContainer* b = panel->add_widget(w.factory(TEXT_ID), {0, 0});
    tuvi::WidgetContainer* c = panel->add_widget(w.factory(TEXT_ID), {0, 0});
    gui->toggle_edit_mode(true);
    const auto controls = gui->controls();
    emit controls[2]->clicked(); // c, the topmost
    gui->raise_lower();
    QCOMPARE(panel->get_widget_containers(), (QList<tuvi::WidgetContainer*>{c, a, b}));
    gui->raise_lower();
    QCOMPARE(panel->get_widget_containers(), (QList<tuvi::WidgetContainer*>{a, b, c}));
    emit controls[0]->clicked(); // a, the bottom one, goes to the top
    gui->raise_lower();
    QCOMPARE(panel->get_widget_containers(), (QList<tuvi::WidgetContainer*>{b, c, a}));
    // The stacking is what a touch finds first.
    for (auto* x : {a, b, c})
        x->set_rect(QRect(0, 0, 100, 100));
    gui->toggle_edit_mode(false);
    platform::InputEvent press;
    press.kind = platform::InputEvent::ScreenTouch;
    press.pressed = true;
    press.position = QPointF(panel->mapTo(panel->window(), QPoint(50, 50)));
    panel->_canvas_input(press);
    QCOMPARE(panel->finger_container(0), a);
}

void TstWidgetPanels::rotate_and_delete_act_on_selection() {
    World w;
    w.start_module();
    w.main()->new_panel();
    WidgetPanelGui* gui = w.gui(QStringLiteral("1"));
    tuvi::WidgetContainer* text = gui->panel()->add_widget(w.factory(TEXT_ID), {0, 0});
    tuvi::WidgetContainer* c =
        gui->panel()->add_widget(w.factory(QStringLiteral("oru_widgets.io_port_widget")), {0, 0});
    gui->toggle_edit_mode(true);
    // The text edit widget has no configuration canvas: configure does nothing.
    emit gui->controls()[0]->clicked();
    gui->button(QStringLiteral("configure"))->click();
    QCOMPARE(text->settings_task_id(), -1);
    emit gui->controls()[1]->clicked();
    gui->button(QStringLiteral("rotate"))->click();
    QCOMPARE(c->get_widget_orientation(), 1);
    gui->button(QStringLiteral("configure"))->click();
    const int settings = c->settings_task_id();
    QVERIFY(settings > 0);
    QCOMPARE(w.core()->get_task(settings)->get_parent_task_id(),
             w.panel_task(QStringLiteral("1"))->task_id());
    QCOMPARE(w.core()->get_task(settings)->name(), QStringLiteral("Port 1 settings"));
    QPointer<tuvi::WidgetContainer> gone(c);
    gui->button(QStringLiteral("delete"))->click();
    QCOMPARE(gui->panel()->get_widget_containers(), QList<tuvi::WidgetContainer*>{text});
    QVERIFY(!gui->selected_control());
    QVERIFY(w.core()->get_task_properties(settings).isNull());
    w.flush();
    QVERIFY(!gone);
    QCOMPARE(gui->controls().size(), 1);
}

void TstWidgetPanels::back_leaves_fullscreen_then_list_then_gives_up() {
    World w;
    w.start_module();
    w.main()->new_panel();
    WidgetPanelGui* gui = w.gui(QStringLiteral("1"));
    const int id = w.panel_task(QStringLiteral("1"))->task_id();
    auto* task = w.core()->get_task(id);
    gui->button(QStringLiteral("add_widget_button"))->click();
    QVERIFY(!gui->factories_panel()->isHidden());
    gui->button(QStringLiteral("fullscreen_button"))->click();
    QVERIFY(task->fullscreen());
    // The grid area alone fills the canvas, which the window manager fits whole.
    QVERIFY(!task->canvas_region());
    QCOMPARE(gui->grid_area()->geometry(), gui->rect());
    QVERIFY(gui->button(QStringLiteral("save_button"))->isHidden() ||
            !gui->button(QStringLiteral("save_button"))->isVisibleTo(gui));
    const auto go_back = task->op(tuvi::task_keys::GO_BACK);
    QVERIFY(go_back.call().toBool());
    QVERIFY(!task->fullscreen());
    QVERIFY(!task->canvas_region());
    QVERIFY(gui->grid_area()->geometry().top() > 0);
    QVERIFY(go_back.call().toBool());
    QVERIFY(gui->factories_panel()->isHidden());
    QVERIFY(!go_back.call().toBool());
}

void TstWidgetPanels::saving_after_deleting_everything_writes_an_empty_panel() {
    World w;
    w.start_module();
    w.main()->new_panel();
    WidgetPanelGui* gui = w.gui(QStringLiteral("1"));
    gui->panel()->add_widget(w.factory(TEXT_ID), {0, 0});
    gui->panel()->add_widget(w.factory(TEXT_ID), {0, 0});
    gui->save();
    const QString file = gui->panel_file_path();
    QCOMPARE(read_json(file).value(QStringLiteral("widget_containers")).toArray().size(), 2);
    gui->toggle_edit_mode(true);
    emit gui->controls()[0]->clicked();
    gui->delete_selected();
    gui->save();
    const QJsonArray one = read_json(file).value(QStringLiteral("widget_containers")).toArray();
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0].toObject().value(QStringLiteral("widget_name")).toString(),
             QStringLiteral("Text Edit 2"));
    emit gui->controls()[0]->clicked();
    gui->delete_selected();
    gui->save();
    QCOMPARE(read_json(file).value(QStringLiteral("widget_containers")).toArray().size(), 0);
    gui->load();
    QVERIFY(gui->panel()->get_widget_containers().isEmpty());
}

void TstWidgetPanels::panel_saved_before_its_factory_fills_later() {
    World w;
    CoreFixture::write_file(w.data(QStringLiteral("etc/widget_panels.conf")),
                            "{\"version\":0,\"panels\":[{\"id\":\"3\",\"label\":\"Pads\"}]}");
    CoreFixture::write_file(
        w.data(QStringLiteral("etc/widget_panels.d/widget_panel_3.conf")),
        "{\"version\":0,\"widget_containers\":[{\"x\":40,\"y\":0,\"width\":200,\"height\":80,"
        "\"widget_name\":\"pad.1\",\"widget_product_id\":\"virtual_gamepads.action_widget\","
        "\"widget_orientation\":1,\"widget_config_string\":\"{\\\"text\\\":\\\"from "
        "file\\\"}\"}]}");
    w.start_module();
    auto* panel = w.panel(QStringLiteral("3"));
    QCOMPARE(panel->io_ports_path_prefix(), QStringLiteral("tuvi/pads/"));
    auto cs = panel->get_widget_containers();
    QCOMPARE(cs.size(), 1);
    QVERIFY(!cs[0]->get_widget());
    QCOMPARE(cs[0]->get_widget_frame()->frame_size(), QSizeF(80, 200));
    // The gamepad factory comes later (a text editor stands in for the pad).
    tuvi::WidgetFactoryTask late;
    late.publish(QStringLiteral("Pad"), QStringLiteral("virtual_gamepads.action_widget"),
                 [] { return static_cast<QObject*>(new oru_widgets::TextEditWidget); });
    auto* text = dynamic_cast<oru_widgets::TextEditWidget*>(cs[0]->get_widget());
    QVERIFY(text);
    QCOMPARE(text->editor()->toPlainText(), QStringLiteral("from file"));
    QVERIFY(w.fixture->router()->has_input_port(QStringLiteral("tuvi/pads/pad.1/text")));
    QCOMPARE(cs[0]->geometry(), QRect(40, 0, 200, 80));
}

void TstWidgetPanels::toggle_hides_and_saves_disabled() {
    World w;
    w.start_module();
    w.main()->new_panel();
    WidgetPanelTask* t = w.panel_task(QStringLiteral("1"));
    w.main()->button(QStringLiteral("toggle"))->click(); // nothing selected
    QVERIFY(t->task_shown());
    w.main()->press_item(w.main()->item(QStringLiteral("1")));
    w.main()->toggle_selected();
    QVERIFY(!t->task_shown());
    QCOMPARE(read_json(w.data(QStringLiteral("etc/widget_panels.conf")))
                 .value(QStringLiteral("panels"))
                 .toArray()[0]
                 .toObject()
                 .value(QStringLiteral("disabled")),
             QJsonValue(true));
    w.restart();
    QVERIFY(w.panel_task(QStringLiteral("1")));
    QVERIFY(!w.panel_task(QStringLiteral("1"))->task_shown());
    w.main()->press_item(w.main()->item(QStringLiteral("1")));
    w.main()->toggle_selected();
    QVERIFY(w.panel_task(QStringLiteral("1"))->task_shown());
    QCOMPARE(read_json(w.data(QStringLiteral("etc/widget_panels.conf")))
                 .value(QStringLiteral("panels"))
                 .toArray()[0]
                 .toObject()
                 .value(QStringLiteral("disabled")),
             QJsonValue(false));
}

void TstWidgetPanels::rename_edits_label_and_keeps_the_prefix_across_restarts() {
    World w;
    w.start_module();
    w.main()->new_panel();
    w.panel(QStringLiteral("1"))->add_widget(w.factory(TEXT_ID), {0, 0});
    w.gui(QStringLiteral("1"))->save();
    w.main()->button(QStringLiteral("rename"))->click(); // nothing selected
    QVERIFY(w.main()->rename_dialog()->isHidden());
    w.main()->press_item(w.main()->item(QStringLiteral("1")));
    w.main()->button(QStringLiteral("rename"))->click();
    QVERIFY(!w.main()->rename_dialog()->isHidden());
    QCOMPARE(w.main()->rename_edit()->text(), QStringLiteral("Widget Panel 1"));
    w.main()->rename_edit()->setText(QStringLiteral("Living Room"));
    w.main()->button(QStringLiteral("rename_ok"))->click();
    QVERIFY(w.main()->rename_dialog()->isHidden());
    QCOMPARE(w.main()->item(QStringLiteral("1"))->text(), QStringLiteral("Living Room"));
    QCOMPARE(w.core()->get_task(w.panel_task(QStringLiteral("1"))->task_id())->name(),
             QStringLiteral("Living Room"));
    const QString port = QStringLiteral("tuvi/widget_panel_1/Text Edit 1/text");
    auto* router = w.fixture->router();
    QVERIFY(router->has_input_port(port));
    const QJsonObject entry = read_json(w.data(QStringLiteral("etc/widget_panels.conf")))
                                  .value(QStringLiteral("panels"))
                                  .toArray()[0]
                                  .toObject();
    QCOMPARE(entry.value(QStringLiteral("label")), QJsonValue(QStringLiteral("Living Room")));
    QCOMPARE(entry.value(QStringLiteral("port_prefix")),
             QJsonValue(QStringLiteral("tuvi/widget_panel_1")));
    for (int run = 0; run < 2; ++run) {
        w.restart();
        QCOMPARE(w.main()->item(QStringLiteral("1"))->text(), QStringLiteral("Living Room"));
        QVERIFY(router->has_input_port(port));
        QVERIFY(!router->has_input_port(QStringLiteral("tuvi/living_room/Text Edit 1/text")));
    }
}

void TstWidgetPanels::kept_prefix_in_the_list_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("prefix");
    // Lists written before prefixes were kept: the label gave the prefix, and a
    // panel renamed then keeps the ports its label gave it.
    QTest::newRow("old list, label of a new panel")
        << QByteArray("{\"id\":\"2\",\"label\":\"Widget Panel 2\"}")
        << QStringLiteral("tuvi/widget_panel_2/");
    QTest::newRow("old list, renamed")
        << QByteArray("{\"id\":\"2\",\"label\":\"Game Pad\"}") << QStringLiteral("tuvi/game_pad/");
    QTest::newRow("old list, separators in the label")
        << QByteArray("{\"id\":\"2\",\"label\":\"../a/b\"}") << QStringLiteral("tuvi/.._a_b/");
    QTest::newRow("kept prefix")
        << QByteArray(
               "{\"id\":\"2\",\"label\":\"Game Pad\",\"port_prefix\":\"tuvi/widget_panel_2\"}")
        << QStringLiteral("tuvi/widget_panel_2/");
    QTest::newRow("kept prefix with a path in it is not taken")
        << QByteArray("{\"id\":\"2\",\"label\":\"Pad\",\"port_prefix\":\"tuvi/../x\"}")
        << QStringLiteral("tuvi/pad/");
    QTest::newRow("kept prefix outside tuvi/ is not taken")
        << QByteArray("{\"id\":\"2\",\"label\":\"Pad\",\"port_prefix\":\"local/x\"}")
        << QStringLiteral("tuvi/pad/");
    QTest::newRow("kept prefix not text")
        << QByteArray("{\"id\":\"2\",\"label\":\"Pad\",\"port_prefix\":7}")
        << QStringLiteral("tuvi/pad/");
}

void TstWidgetPanels::kept_prefix_in_the_list() {
    QFETCH(QByteArray, entry);
    QFETCH(QString, prefix);
    World w;
    CoreFixture::write_file(w.data(QStringLiteral("etc/widget_panels.conf")),
                            "{\"version\":0,\"panels\":[" + entry + "]}");
    w.start_module();
    QVERIFY(w.panel_task(QStringLiteral("2")));
    QCOMPARE(w.panel(QStringLiteral("2"))->io_ports_path_prefix(), prefix);
    // The next save of the list keeps the prefix the panel got, and a rename after
    // that does not change it.
    w.main()->press_item(w.main()->item(QStringLiteral("2")));
    w.main()->rename_selected();
    w.main()->rename_edit()->setText(QStringLiteral("Other"));
    w.main()->apply_rename();
    w.restart();
    QCOMPARE(w.main()->item(QStringLiteral("2"))->text(), QStringLiteral("Other"));
    QCOMPARE(w.panel(QStringLiteral("2"))->io_ports_path_prefix(), prefix);
}

void TstWidgetPanels::kill_closes_task_and_keeps_the_panel() {
    World w;
    w.start_module();
    w.main()->new_panel();
    w.panel(QStringLiteral("1"))->add_widget(w.factory(TEXT_ID), {0, 0});
    w.gui(QStringLiteral("1"))->save();
    const QString file = w.gui(QStringLiteral("1"))->panel_file_path();
    const QByteArray saved = read_all(file);
    WidgetPanelTask* t = w.panel_task(QStringLiteral("1"));
    const int id = t->task_id();
    w.core()->get_task(id)->op(tuvi::task_keys::KILL).call();
    QVERIFY(w.core()->get_task_properties(id).isNull());
    QCOMPARE(w.panel_task(QStringLiteral("1")), t);
    QCOMPARE(w.main()->items().size(), 1);
    QCOMPARE(read_all(file), saved);
    w.main()->press_item(w.main()->item(QStringLiteral("1")));
    w.main()->toggle_selected();
    QVERIFY(t->task_shown());
    QCOMPARE(t->gui()->panel()->get_widget_containers().size(), 1);
}

void TstWidgetPanels::bad_list_entries_are_skipped_and_not_rewritten_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("path in an id, zero, text, duplicate, missing label")
        << QByteArray(
               "{\"version\":0,\"panels\":[{\"id\":\"../../"
               "x\",\"label\":\"a\"},{\"id\":\"0\",\"label\":\"b\"},"
               "{\"id\":\"two\",\"label\":\"c\"},{\"id\":\"4\",\"label\":\"d\"},{\"id\":\"4\","
               "\"label\":\"e\"},"
               "{\"id\":\"5\"},{\"id\":\"007\",\"label\":\"f\"},{\"id\":6,\"label\":\"g\"},7,"
               "{\"id\":\"9\",\"label\":\"Nine\",\"disabled\":\"yes\"}]}")
        << QStringList{QStringLiteral("4"), QStringLiteral("9")};
    QTest::newRow("version 1") << QByteArray(
                                      "{\"version\":1,\"panels\":[{\"id\":\"1\",\"label\":\"a\"}]}")
                               << QStringList{};
    QTest::newRow("truncated") << QByteArray("{\"version\":0,\"panels\":[{\"id\":\"1\",\"lab")
                               << QStringList{};
    QTest::newRow("not UTF-8")
        << QByteArray("{\"version\":0,\"panels\":[{\"id\":\"1\",\"label\":\"\xc3\x28\"}]}")
        << QStringList{};
    QTest::newRow("deep nesting") << QByteArray("{\"version\":0,\"panels\":") +
                                         QByteArray(20000, '[')
                                  << QStringList{};
}

void TstWidgetPanels::bad_list_entries_are_skipped_and_not_rewritten() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, ids);
    World w;
    const QString path = w.data(QStringLiteral("etc/widget_panels.conf"));
    CoreFixture::write_file(path, bytes);
    w.start_module();
    QStringList got;
    for (QPushButton* b : w.main()->items())
        got << b->objectName();
    QCOMPARE(got, ids);
    for (const QString& id : ids)
        QVERIFY(w.panel_task(id));
    QCOMPARE(read_all(path), bytes);
    QVERIFY(!QFile::exists(w.data(QStringLiteral("x.conf"))));
}

void TstWidgetPanels::unwritable_list_is_logged() {
    World w;
    w.start_module();
    // A folder where the list file should be: the write fails.
    QDir().mkpath(w.data(QStringLiteral("etc/widget_panels.conf")));
    w.fixture->clear_log();
    QVERIFY(!w.main()->save_list());
    const QStringList errors = w.fixture->log_texts();
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].startsWith(QStringLiteral("save_list(): Unable to write ") +
                                 w.data(QStringLiteral("etc/widget_panels.conf")) +
                                 QStringLiteral(": ")));
    // The panel file too.
    w.main()->new_panel();
    QDir().mkpath(w.gui(QStringLiteral("1"))->panel_file_path());
    w.fixture->clear_log();
    w.gui(QStringLiteral("1"))->save();
    QCOMPARE(w.fixture->log_texts().size(), 1);
    QVERIFY(w.fixture->log_texts()[0].contains(w.gui(QStringLiteral("1"))->panel_file_path()));
}

// A broken list or panel file is logged with its path, copied aside once and
// left as it was: a quit does not save an empty panel over it.
void TstWidgetPanels::broken_files_are_logged_and_copied_aside() {
    World w;
    const QString list = w.data(QStringLiteral("etc/widget_panels.conf"));
    const QString file = w.data(QStringLiteral("etc/widget_panels.d/widget_panel_1.conf"));
    const QByteArray broken_panel("{\"version\":0,\"widget_containers\":[{\"x\":4");
    CoreFixture::write_file(list, "{\"version\":0,\"panels\":[{\"id\":\"1\",\"label\":\"A\"}]}");
    CoreFixture::write_file(file, broken_panel);
    auto broken_logs = [&w](const QString& path) {
        QStringList out;
        for (const QString& t : w.fixture->log_texts())
            if (t.contains(QStringLiteral("Broken file ") + path + QStringLiteral(" (")))
                out << t;
        return out;
    };
    for (int start = 0; start < 2; ++start) {
        w.fixture->clear_log();
        if (start == 0)
            w.start_module();
        else
            w.restart();
        QVERIFY(w.panel_task(QStringLiteral("1")));
        const QStringList logged = broken_logs(file);
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged[0].startsWith(QStringLiteral("load_from_file(): ")), qPrintable(logged[0]));
        QVERIFY(logged[0].endsWith(QStringLiteral(", kept as ") + file + QStringLiteral(".bad")));
        w.core()->prepare_quit();
        QCOMPARE(read_all(file), broken_panel);
    }
    QCOMPARE(read_all(file + QStringLiteral(".bad")), broken_panel);
    QVERIFY(!QFile::exists(file + QStringLiteral(".bad.1")));

    const QByteArray broken_list("{\"version\":0,\"panels\":[{\"id\":\"1\",\"lab");
    CoreFixture::write_file(list, broken_list);
    w.fixture->clear_log();
    w.restart();
    QVERIFY(w.main()->items().isEmpty());
    const QStringList logged = broken_logs(list);
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged[0].startsWith(QStringLiteral("load_list(): ")), qPrintable(logged[0]));
    QVERIFY(logged[0].endsWith(QStringLiteral(", kept as ") + list + QStringLiteral(".bad")));
    QCOMPARE(read_all(list), broken_list);
    QCOMPARE(read_all(list + QStringLiteral(".bad")), broken_list);
}

void TstWidgetPanels::port_buttons_add_configured_port_widgets() {
    World w;
    w.start_module();
    w.main()->new_panel();
    WidgetPanelGui* gui = w.gui(QStringLiteral("1"));
    auto* router = w.fixture->router();
    auto* out =
        router->add_output_port(QStringLiteral("host/clipboard/text"), QStringLiteral("clip"));
    w.panel_task(QStringLiteral("1"))->canvas()->set_rendering(true); // as when a window shows it
    gui->button(QStringLiteral("add_output_port_button"))->click();
    QVERIFY(gui->port_selector());
    QCOMPARE(gui->port_selector()->root_object(), router->output_root());
    // Its entries are there and shown once the frame ends, without waiting for
    // the event loop.
    w.flush();
    const auto entries = gui->port_selector()->entry_items()->findChildren<tuvi::NodeItem*>();
    QVERIFY(!entries.isEmpty());
    for (auto* e : entries)
        QVERIFY(e->isVisibleTo(gui->port_selector()));
    gui->add_port_widget(out);
    QVERIFY(!gui->port_selector());
    check_one_output_port_widget_at_origin(gui->panel()->get_widget_containers(),
                                           QStringLiteral("host/clipboard/text"));
    if (QTest::currentTestFailed())
        return;
    // The input button picks from the input tree; back closes the selector.
    gui->button(QStringLiteral("add_input_port_button"))->click();
    QCOMPARE(gui->port_selector()->root_object(), router->input_root());
    QVERIFY(gui->go_back());
    QVERIFY(!gui->port_selector());
    router->remove_port(out);
}

void TstWidgetPanels::free_spot_near_the_middle_data() {
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QRect>>("taken");
    QTest::addColumn<QPoint>("spot");
    const QRect view(0, 0, 480, 640);
    QTest::newRow("empty: the grid point nearest the middle")
        << view << QSize(120, 80) << QList<QRect>{} << QPoint(160, 280);
    QTest::newRow("middle taken: next to it")
        << view << QSize(120, 80) << QList<QRect>{{160, 280, 120, 80}} << QPoint(160, 200);
    QTest::newRow("view panned into the panel")
        << QRect(400, 400, 480, 640) << QSize(120, 80) << QList<QRect>{} << QPoint(560, 680);
    QTest::newRow("everything taken: centred over the others")
        << view << QSize(120, 80) << QList<QRect>{view} << QPoint(180, 280);
    QTest::newRow("larger than the view: centred, not above the origin")
        << view << QSize(800, 800) << QList<QRect>{} << QPoint(0, 0);
}

void TstWidgetPanels::free_spot_near_the_middle() {
    QFETCH(QRect, visible);
    QFETCH(QSize, size);
    QFETCH(QList<QRect>, taken);
    QFETCH(QPoint, spot);
    QCOMPARE(widget_panels::free_spot(visible, size, taken, 40), spot);
}

void TstWidgetPanels::factories_panel_lists_live_factories() {
    World w;
    w.start_module();
    w.main()->new_panel();
    WidgetPanelGui* gui = w.gui(QStringLiteral("1"));
    QStringList names;
    for (auto* item : gui->factories_panel()->items())
        names << item->text();
    QVERIFY(names.contains(QStringLiteral("Text Edit")));
    QVERIFY(names.contains(QStringLiteral("Port")));
    QVERIFY(names.contains(QStringLiteral("Data Transfer Button")));
    const int before = int(names.size());
    auto* extra = new tuvi::WidgetFactoryTask;
    extra->publish(QStringLiteral("Extra"), QStringLiteral("x.extra"), [] { return nullptr; });
    QCOMPARE(int(gui->factories_panel()->items().size()), before + 1);
    widget_panels::WidgetFactoryItem* item = gui->factories_panel()->items().last();
    QCOMPARE(item->text(), QStringLiteral("Extra"));
    // A stale item adds nothing; the list drops it at the next rebuild.
    delete extra;
    gui->button(QStringLiteral("add_widget_button"))->click();
    item->click();
    QVERIFY(gui->panel()->get_widget_containers().isEmpty());
    QVERIFY(gui->factories_panel()->isHidden());
    gui->update_available_widgets(tuvi::services::widgets_service()->get_widget_factory_tasks());
    QCOMPARE(int(gui->factories_panel()->items().size()), before);
    // Cancel closes the list and adds nothing; the list is opaque over the panel.
    gui->resize(480, 700);
    gui->button(QStringLiteral("add_widget_button"))->click();
    widget_panels::WidgetFactoriesPanel* list = gui->factories_panel();
    QVERIFY(!list->isHidden());
    const QImage seen = gui->grab().toImage();
    const QPoint inside = list->geometry().bottomRight() - QPoint(6, 80);
    QCOMPARE(seen.pixelColor(inside), tuvi::canvas_style::BACKGROUND);
    list->cancel_button()->click();
    QVERIFY(list->isHidden());
    QVERIFY(gui->panel()->get_widget_containers().isEmpty());
    // Choosing a live item adds that widget in free space near the middle of the view,
    // on the reshape grid, clear of the widgets there.
    const auto add_text = [&] {
        gui->button(QStringLiteral("add_widget_button"))->click();
        for (auto* i : gui->factories_panel()->items())
            if (i->text() == QLatin1String("Text Edit"))
                i->click();
        return gui->panel()->get_widget_containers().last();
    };
    tuvi::WidgetContainer* a = add_text();
    QCOMPARE(gui->panel()->get_widget_containers().size(), 1);
    QCOMPARE(a->get_widget_product_id(), TEXT_ID);
    const QRect visible = gui->visible_stage();
    QVERIFY(visible.contains(a->geometry()));
    QVERIFY((a->geometry().center() - visible.center()).manhattanLength() <= 80);
    QCOMPARE(a->x() % 40, 0);
    QCOMPARE(a->y() % 40, 0);
    tuvi::WidgetContainer* b = add_text();
    QVERIFY(visible.contains(b->geometry()));
    QVERIFY(!b->geometry().intersects(a->geometry()));
}

void TstWidgetPanels::settings_tasks_close_with_their_panel() {
    World w;
    w.start_module();
    w.main()->new_panel();
    tuvi::WidgetContainer* c =
        w.panel(QStringLiteral("1"))
            ->add_widget(w.factory(QStringLiteral("oru_widgets.io_port_widget")), {0, 0});
    c->configure(w.panel_task(QStringLiteral("1"))->task_id());
    const int settings = c->settings_task_id();
    QVERIFY(settings > 0);
    w.main()->press_item(w.main()->item(QStringLiteral("1")));
    w.main()->remove_selected();
    QVERIFY(w.core()->get_task_properties(settings).isNull());
    w.flush();
}

void TstWidgetPanels::control_widgets_get_product_names_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("input"); // a feedback port of the first one
    QTest::newRow("fader") << QStringLiteral("fader_widget") << QStringLiteral("Fader")
                           << QStringLiteral("value");
    QTest::newRow("xy pad") << QStringLiteral("xy_pad_widget") << QStringLiteral("XY Pad")
                            << QStringLiteral("x");
    QTest::newRow("knob") << QStringLiteral("knob_widget") << QStringLiteral("Knob")
                          << QStringLiteral("value");
    QTest::newRow("toggle") << QStringLiteral("toggle_widget") << QStringLiteral("Toggle")
                            << QStringLiteral("value");
    QTest::newRow("label") << QStringLiteral("label_widget") << QStringLiteral("Label")
                           << QStringLiteral("value");
}

void TstWidgetPanels::control_widgets_get_product_names() {
    // What a person reads: the widget's name on the panel and its settings task's.
    QFETCH(QString, id);
    QFETCH(QString, name);
    World w;
    w.start_module();
    w.main()->new_panel();
    WidgetPanelGui* gui = w.gui(QStringLiteral("1"));
    const int factory = w.factory(QStringLiteral("oru_widgets.") + id);
    QVERIFY(factory > 0);
    tuvi::WidgetContainer* first = gui->panel()->add_widget(factory, {0, 0});
    tuvi::WidgetContainer* second = gui->panel()->add_widget(factory, {0, 0});
    QVERIFY(first && second);
    QCOMPARE(first->get_widget_name(), name + QStringLiteral(" 1"));
    QCOMPARE(second->get_widget_name(), name + QStringLiteral(" 2"));
    QFETCH(QString, input);
    QVERIFY(data_router::router()->has_input_port(QStringLiteral("tuvi/widget_panel_1/") + name +
                                                  QStringLiteral(" 1/") + input));
    gui->toggle_edit_mode(true);
    emit gui->controls()[0]->clicked();
    gui->button(QStringLiteral("configure"))->click();
    const int settings = first->settings_task_id();
    QVERIFY(settings > 0);
    QCOMPARE(w.core()->get_task(settings)->name(), name + QStringLiteral(" 1 settings"));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TstWidgetPanels tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_widget_panels.moc"
