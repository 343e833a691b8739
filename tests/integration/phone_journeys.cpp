// Journeys on phone-sized screens (480x800 upright, 800x480 on its side): a person
// renames a wired panel, opens a panel made on a desktop, works a stick on it, and
// finds hints where nothing is listed yet.
#include "tuvi/tst_canvas_support.h"

#include "data_router/data_router.h"
#include "io_ports_connector/io_ports_connector.h"
#include "io_ports_connector/io_ports_connector_gui.h"
#include "io_ports_connector/io_ports_connector_module.h"
#include "oru_widgets/oru_widgets.h"
#include "oru_widgets/text_edit_widget.h"
#include "platform/paths.h"
#include "support/journey_app.h"
#include "support/private_network.h"
#include "support/widget_scenes.h"
#include "tuvi/lib/widget_container.h"
#include "tuvi/lib/widget_panel.h"
#include "virtual_gamepads/virtual_gamepads_module.h"
#include "virtual_gamepads/widgets/action_widget/action_widget.h"
#include "virtual_gamepads/widgets/widgets_factory.h"
#include "widget_panels/panel_viewport.h"
#include "widget_panels/widget_factories_panel.h"
#include "widget_panels/widget_panel_gui.h"
#include "widget_panels/widget_panel_task.h"
#include "widget_panels/widget_panels_main_gui.h"
#include "widget_panels/widget_panels_module.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tuvi_test;

namespace {

struct App : JourneyApp {
    App(const QString& data_dir, QSize size) : JourneyApp(data_dir, size) {}
    io_ports_connector::IoPortsConnectorModule* connector() const {
        return module<io_ports_connector::IoPortsConnectorModule>();
    }
    widget_panels::WidgetPanelsModule* panels() const {
        return module<widget_panels::WidgetPanelsModule>();
    }
    widget_panels::WidgetPanelsMainGui* list() const {
        return panels()->main_gui_task()->get_gui();
    }
    // Taps Add and the factory item with this text.
    bool add_widget(widget_panels::WidgetPanelGui* gui, const QString& product) {
        tap(gui->button(QStringLiteral("add_widget_button")));
        for (auto* item : gui->factories_panel()->items())
            if (item->text() == product) {
                tap(item);
                return true;
            }
        return false;
    }
};

void add_screen_rows() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("480x800") << QSize(480, 800);
    QTest::newRow("800x480") << QSize(800, 480);
}

} // namespace

class PhoneJourneys : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void rename_keeps_connections_across_restarts_data() { add_screen_rows(); }
    void rename_keeps_connections_across_restarts();
    void desktop_panel_fits_and_its_stick_works_data() { add_screen_rows(); }
    void desktop_panel_fits_and_its_stick_works();
    void empty_places_say_what_to_do_data() { add_screen_rows(); }
    void empty_places_say_what_to_do();
    void panel_controls_are_a_finger_wide_data() { add_screen_rows(); }
    void panel_controls_are_a_finger_wide();
};

void PhoneJourneys::initTestCase() {
    if (!in_private_namespace())
        QSKIP("not inside a private network namespace: the application scans at start-up");
    register_widget_scenes();
    tuvi::register_wm_scenes();
    widget_panels::register_scenes();
    io_ports_connector::register_scenes();
    virtual_gamepads::register_scenes();
}

// Two text editors wired in the connector; the panel is renamed on its list, and
// the connection still carries text after one restart and after another.
void PhoneJourneys::rename_keeps_connections_across_restarts() {
    QFETCH(QSize, screen);
    QTemporaryDir data;
    QString from, to;
    {
        App app(data.path(), screen);
        app.tap(app.list()->button(QStringLiteral("new")));
        auto* task = app.panels()->panel_task(QStringLiteral("1"));
        QVERIFY(task);
        widget_panels::WidgetPanelGui* gui = task->gui();
        QVERIFY(app.add_widget(gui, QStringLiteral("Text Edit")));
        QVERIFY(app.add_widget(gui, QStringLiteral("Text Edit")));
        const auto containers = gui->panel()->get_widget_containers();
        QCOMPARE(containers.size(), 2);
        const QString first = containers[0]->get_widget_name();
        const QString second = containers[1]->get_widget_name();
        from = QStringLiteral("tuvi/widget_panel_1/") + first + QStringLiteral("/text");
        to = QStringLiteral("tuvi/widget_panel_1/") + second + QStringLiteral("/append(line)");
        app.tap(gui->button(QStringLiteral("save_button")));

        auto* connector = app.connector();
        QVERIFY(connector);
        app.wm->show_task(connector->task_id());
        app.frames();
        io_ports_connector::IoPortsConnectorGui* cgui = connector->gui();
        app.tap(cgui->button(QStringLiteral("add_connection_button")));
        QVERIFY(app.tap_path(cgui->output_port_selector(),
                             {QStringLiteral("tuvi"), QStringLiteral("widget_panel_1"), first,
                              QStringLiteral("text")}));
        QVERIFY(app.tap_path(cgui->input_port_selector(),
                             {QStringLiteral("tuvi"), QStringLiteral("widget_panel_1"), second,
                              QStringLiteral("append(line)")}));
        QCOMPARE(cgui->items().size(), 1);
        app.tap(cgui->button(QStringLiteral("save_button")));

        // Rename on the list: select, Rename, a new label, Rename.
        app.wm->show_task(app.panels()->main_gui_task()->get_task_id());
        app.frames();
        app.tap(app.list()->item(QStringLiteral("1")));
        app.tap(app.list()->button(QStringLiteral("rename")));
        QVERIFY(!app.list()->rename_dialog()->isHidden());
        app.tap(app.list()->rename_edit());
        app.list()->rename_edit()->selectAll();
        app.type(QStringLiteral("Game Pad"));
        app.tap(app.list()->button(QStringLiteral("rename_ok")));
        QCOMPARE(app.list()->item(QStringLiteral("1"))->text(), QStringLiteral("Game Pad"));
        QCOMPARE(app.core->get_task(task->task_id())->name(), QStringLiteral("Game Pad"));
        QVERIFY(app.router->has_connection(from, to));
    }
    for (int run = 0; run < 2; ++run) {
        App again(data.path(), screen);
        auto* task = again.panels()->panel_task(QStringLiteral("1"));
        QVERIFY(task);
        QCOMPARE(again.core->get_task(task->task_id())->name(), QStringLiteral("Game Pad"));
        QVERIFY2(again.router->has_connection(from, to),
                 qPrintable(from + QStringLiteral(" -> ") + to));
        // The connection still carries what is typed into the first editor.
        const auto containers = task->gui()->panel()->get_widget_containers();
        QCOMPARE(containers.size(), 2);
        auto* first = dynamic_cast<oru_widgets::TextEditWidget*>(containers[0]->get_widget());
        auto* second = dynamic_cast<oru_widgets::TextEditWidget*>(containers[1]->get_widget());
        QVERIFY(first && second);
        first->editor()->setPlainText(QStringLiteral("run %1").arg(run));
        QVERIFY2(second->editor()->toPlainText().contains(QStringLiteral("run %1").arg(run)),
                 qPrintable(second->editor()->toPlainText()));
    }
}

// Six widgets laid out on a desktop, the last a stick in the far corner; on the
// phone every one of them lies inside the panel's area, uniformly scaled, and a
// finger on the stick where it is seen moves it.
void PhoneJourneys::desktop_panel_fits_and_its_stick_works() {
    QFETCH(QSize, screen);
    QTemporaryDir data;
    const QList<QRect> rects = {{0, 0, 240, 160},   {280, 0, 240, 160},   {560, 0, 240, 160},
                                {0, 400, 240, 160}, {280, 400, 240, 160}, {1000, 380, 240, 240}};
    QString stick_x, stick_pressed;
    QSize design;
    {
        App app(data.path(), QSize(1280, 800));
        app.tap(app.list()->button(QStringLiteral("new")));
        auto* task = app.panels()->panel_task(QStringLiteral("1"));
        QVERIFY(task);
        tuvi::WidgetPanel* panel = task->gui()->panel();
        design = task->gui()->design_size();
        QVERIFY2(design.width() >= 1240 && design.height() >= 620,
                 qPrintable(QStringLiteral("%1x%2").arg(design.width()).arg(design.height())));
        for (int i = 0; i < 5; ++i)
            QVERIFY(app.add_widget(task->gui(), QStringLiteral("Text Edit")));
        auto* gamepads = app.module<virtual_gamepads::VirtualGamepadsModule>();
        QVERIFY(gamepads);
        QVERIFY(panel->add_widget(
            gamepads->widgets_factory()->task_id(virtual_gamepads::TYPE_STICK), {0, 0}));
        const auto containers = panel->get_widget_containers();
        QCOMPARE(containers.size(), 6);
        for (int i = 0; i < 6; ++i)
            containers[i]->set_rect(rects[i]);
        const QString prefix = QStringLiteral("tuvi/widget_panel_1/") +
                               containers[5]->get_widget_name() + QLatin1Char('/');
        stick_x = prefix + QStringLiteral("x_percent");
        stick_pressed = prefix + QStringLiteral("pressed");
        app.tap(task->gui()->button(QStringLiteral("save_button")));
    }
    App app(data.path(), screen);
    auto* task = app.panels()->panel_task(QStringLiteral("1"));
    QVERIFY(task);
    widget_panels::WidgetPanelGui* gui = task->gui();
    QCOMPARE(gui->design_size(), design);
    app.wm->show_task(task->task_id());
    app.frames();
    const auto containers = gui->panel()->get_widget_containers();
    QCOMPARE(containers.size(), 6);
    // Each widget's corners lie inside the grid area as the view shows it.
    const QRectF shown(
        control_in_view(app.wm->window(), app.view, gui->grid_area(), QPointF(0, 0)),
        control_in_view(app.wm->window(), app.view, gui->grid_area(),
                        QPointF(gui->grid_area()->width(), gui->grid_area()->height())));
    const auto& view = gui->viewport()->view();
    QVERIFY(view.scale() < 1.0);
    // Uniform: the picture keeps the design's proportions.
    QVERIFY(qAbs(view.frame().width() / view.frame().height() -
                 double(design.width()) / design.height()) < 0.01);
    for (auto* c : containers) {
        const QRect r = c->geometry();
        for (QPointF corner : {QPointF(r.topLeft()), QPointF(r.right() + 1, r.bottom() + 1)}) {
            const QPointF p = control_in_view(app.wm->window(), app.view, gui->panel(), corner);
            QVERIFY2(shown.adjusted(-1, -1, 1, 1).contains(p),
                     qPrintable(c->get_widget_name() +
                                QStringLiteral(" at %1,%2").arg(p.x()).arg(p.y())));
        }
    }
    // The stick, under the finger: down at its middle, then right on the screen.
    auto* rc = tuvi::RootCanvas::instance();
    const QPointF centre =
        control_in_view(app.wm->window(), app.view, gui->panel(), QRectF(rects[5]).center());
    rc->handle_event(touch(0, centre, true));
    app.frames(0.05);
    auto output = [&](const QString& path) {
        auto* p = qobject_cast<data_router::OutputPort*>(app.router->get_output_port(path));
        return p ? p->get_data() : QVariant();
    };
    QCOMPARE(output(stick_pressed), QVariant(true));
    // 12 screen pixels are 12 / scale pixels of the stick's own.
    rc->handle_event(drag(0, centre + QPointF(6, 0)));
    rc->handle_event(drag(0, centre + QPointF(12, 0)));
    app.frames(0.05);
    const double expected = std::min(1.0, 12 / view.scale() / 32);
    QVERIFY2(qAbs(output(stick_x).toDouble() - expected) < 0.1,
             qPrintable(output(stick_x).toString()));
    rc->handle_event(touch(0, centre + QPointF(12, 0), false));
    app.frames(0.05);
    QCOMPARE(output(stick_pressed), QVariant(false));
    // Letterboxed: the picture is centred along the axis it does not fill.
    const QRectF f = view.frame();
    QVERIFY(qAbs(f.left() - (view.area.width() - f.right())) < 1);
    QVERIFY(qAbs(f.top() - (view.area.height() - f.bottom())) < 1);
}

// The empty list of panels says how to make one; a new panel says how to place
// a widget, in edit mode what is left to do, and nothing once it has one.
void PhoneJourneys::empty_places_say_what_to_do() {
    QFETCH(QSize, screen);
    QTemporaryDir data;
    App app(data.path(), screen);
    auto* list = app.list();
    app.wm->show_task(app.panels()->main_gui_task()->get_task_id());
    app.frames();
    QVERIFY(list->empty_hint()->isVisible());
    QCOMPARE(list->empty_hint()->text(), QStringLiteral("No panels yet. Tap New to make one."));
    app.tap(list->button(QStringLiteral("new")));
    auto* task = app.panels()->panel_task(QStringLiteral("1"));
    QVERIFY(task);
    widget_panels::WidgetPanelGui* gui = task->gui();
    QVERIFY(gui->empty_hint()->isVisible());
    QCOMPARE(gui->empty_hint()->text(), QStringLiteral("Tap Edit, then Add, to place a widget."));
    app.tap(gui->button(QStringLiteral("edit_widgets_button")));
    QCOMPARE(gui->empty_hint()->text(), QStringLiteral("Tap Add to place a widget."));
    QVERIFY(app.add_widget(gui, QStringLiteral("Text Edit")));
    QVERIFY(!gui->empty_hint()->isVisible());
    // Back on the list, which now has its panel and no hint.
    app.wm->show_task(app.panels()->main_gui_task()->get_task_id());
    app.frames();
    QVERIFY(!list->empty_hint()->isVisible());
    app.tap(list->item(QStringLiteral("1")));
    app.tap(list->button(QStringLiteral("remove")));
    QVERIFY(list->empty_hint()->isVisible());
}

// The panel's buttons, edit buttons and the port picker's crumbs and entries, as large
// on the screen as a fingertip (48 pixels) at least.
void PhoneJourneys::panel_controls_are_a_finger_wide() {
    QFETCH(QSize, screen);
    QTemporaryDir data;
    App app(data.path(), screen);
    app.tap(app.list()->button(QStringLiteral("new")));
    widget_panels::WidgetPanelGui* gui = app.panels()->panel_task(QStringLiteral("1"))->gui();
    QVERIFY(app.add_widget(gui, QStringLiteral("Text Edit")));
    app.tap(gui->button(QStringLiteral("edit_widgets_button")));
    QCOMPARE(gui->controls().size(), 1);
    app.tap(gui->controls()[0]);
    app.tap(gui->button(QStringLiteral("add_input_port_button")));
    app.frames();
    const auto seen = [&](QWidget* w) {
        const QPointF a = control_in_view(app.wm->window(), app.view, w, QPointF(0, 0));
        const QPointF b =
            control_in_view(app.wm->window(), app.view, w, QPointF(w->width(), w->height()));
        return QRectF(a, b).normalized().size();
    };
    int checked = 0;
    for (QPushButton* b : gui->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(gui) || b->text().isEmpty())
            continue;
        const QSizeF size = seen(b);
        QVERIFY2(size.width() >= 47.5 && size.height() >= 47.5,
                 qPrintable(b->objectName() + QStringLiteral(" \"") + b->text() +
                            QStringLiteral("\" %1x%2").arg(size.width()).arg(size.height())));
        ++checked;
    }
    // Seven buttons, five edit buttons, the picker's root crumb, Refresh and Cancel.
    QVERIFY2(checked >= 15, qPrintable(QString::number(checked)));
}

TUVI_TEST_MAIN_ON_SCREEN(PhoneJourneys, 1280, 800)

#include "phone_journeys.moc"
