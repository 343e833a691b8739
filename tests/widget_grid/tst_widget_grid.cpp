#include "support/fake_wm.h"
#include "support/input_events.h"
#include "support/probe_widget.h"
#include "support/turned_points.h"
#include "support/widget_host_file.h"

#include "data_router/port_handle.h"
#include "platform/end.h"
#include "platform/func_ref.h"
#include "platform/groups.h"
#include "platform/meta.h"
#include "platform/scene_registry.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_picture.h"
#include "tuvi/lib/input_dispatch.h"
#include "tuvi/lib/widget_container.h"
#include "tuvi/lib/widget_contract.h"
#include "tuvi/lib/widget_frame.h"
#include "tuvi/lib/widget_panel.h"
#include "tuvi/tst_canvas_support.h"
#include "widget_grid/canvas_container.h"
#include "widget_grid/widget_grid_control.h"
#include "widget_grid/widget_window.h"
#include <QSignalSpy>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace tuvi_test;
using tuvi_test::touch;
using E = platform::InputEvent;
using widget_grid::CanvasContainer;
using widget_grid::WidgetGridControl;

namespace {

// A widget without a main canvas placeholder: it is its canvas's content. It
// records the canvas input of its canvas and its widget-frame input, keeps a
// line edit that takes keys, a port under its prefix, and a configuration text.
class Probe : public ProbeBase, public tuvi::CanvasInputReceiver {
  public:
    Probe() {
        setObjectName(QStringLiteral("probe"));
        line = new QLineEdit(this);
        line->setObjectName(QStringLiteral("line"));
        auto* holder = new QWidget(this);
        holder->setObjectName(QStringLiteral("config_canvas"));
        holder->setGeometry(0, 0, 200, 100);
        new QWidget(holder);
    }
    void ready() override {
        if (auto* api = tuvi::host_api_of(this)) {
            frame_input = api->enable_widget_frame_input(this);
            api->enable_canvas_input(this);
        }
        open_port();
    }
    void _widget_frame_input(const E& e) override { frame_events << e; }
    void _canvas_input(const E& e) override { canvas_events << e; }

  protected:
    void resizeEvent(QResizeEvent*) override { line->setGeometry(rect()); }

  public:
    QLineEdit* line;
    QList<E> frame_events;
    QList<E> canvas_events;
};

// A widget with a "main_canvas" placeholder holding its main GUI.
class Holder : public QWidget {
  public:
    Holder() {
        setObjectName(QStringLiteral("holder"));
        placeholder = new QWidget(this);
        placeholder->setObjectName(QStringLiteral("main_canvas"));
        gui = new QLabel(QStringLiteral("gui"), placeholder);
        gui->setObjectName(QStringLiteral("main_gui"));
    }
    QPointer<QWidget> placeholder;
    QPointer<QLabel> gui;
};

struct World : FakeWmWorld {
    World() { grid = make_host<WidgetGridControl>(QStringLiteral("tuvi/widget_grid_1/")); }
    ~World() {
        delete grid;
        delete panel;
    }
    int add_factory(const QString& id, std::function<QObject*()> make,
                    const QString& name = QStringLiteral("Probe")) {
        return FakeWmWorld::add_factory(id, std::move(make), name);
    }
    int probe_factory() {
        return add_factory(QStringLiteral("probe"), [] { return new Probe; });
    }
    CanvasContainer* place(int factory, QRect rect, int turns = 0) {
        CanvasContainer* c = grid->add_widget(factory, rect.topLeft());
        if (c) {
            c->set_size(rect.size());
            for (int i = 0; i < turns; ++i)
                c->rotate();
        }
        return c;
    }
    tuvi::WidgetPanel* make_panel() {
        panel = make_host<tuvi::WidgetPanel>(QStringLiteral("tuvi/widget_panel_1/"));
        return panel;
    }
    static Probe* probe_of(tuvi::ContainerBase* c) { return dynamic_cast<Probe*>(c->get_widget()); }

    WidgetGridControl* grid = nullptr;
    tuvi::WidgetPanel* panel = nullptr;
};

// Scenes tell of their changes a step or two later.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TstWidgetGrid : public QObject {
    Q_OBJECT
  private slots:
    void turned_sprite_maps_points_data();
    void turned_sprite_maps_points();
    void canvas_sizes_follow_turn_margin_and_minimum();
    void widget_kinds_and_their_canvases();
    void names_come_from_the_product_name();
    void fingers_reach_the_canvas_and_frame_input();
    void drops_pass_over_containers_without_canvas();
    void keys_go_to_the_keyboard_container();
    void keyboard_container_gone_drops_keys();
    void overlay_draws_in_canvas_coordinates();
    void round_trip_is_the_panel_format();
    void panel_file_loads_into_grid_and_back();
    void late_factory_fills_turned_canvas();
    void sprite_renders_only_what_changed();
    void widget_window_displays_and_takes_no_input();
};

void TstWidgetGrid::turned_sprite_maps_points_data() {
    add_turned_point_rows("grid_point", "canvas_point");
    QTest::newRow("E bottom-left corner") << 1 << QPointF(100, 130) << QPointF(80, 200);
    QTest::newRow("S top-left corner") << 2 << QPointF(100, 50) << QPointF(200, 80);
}

void TstWidgetGrid::turned_sprite_maps_points() {
    QFETCH(int, orientation);
    QFETCH(QPointF, grid_point);
    QFETCH(QPointF, canvas_point);
    World w;
    CanvasContainer* c = w.place(w.probe_factory(), QRect(100, 50, 200, 80), orientation);
    QCOMPARE(c->get_widget_rotation(), 90 * orientation);
    QCOMPARE(c->view_point(grid_point), canvas_point);
    // Through the grid's input the canvas's input group sees the point.
    Probe* p = w.probe_of(c);
    w.grid->_canvas_input(touch(0, grid_point, true));
    QCOMPARE(c->get_widget_canvas()->get_input_fpos(0), canvas_point);
    QVERIFY(c->get_widget_canvas()->get_input_down(0));
    QCOMPARE(p->canvas_events.last().position, canvas_point);
    QCOMPARE(p->canvas_events.last().kind, E::ScreenTouch);
    // The sprite draws the canvas point onto the grid point.
    const QPointF back = c->viewport_sprite()->transform().map(canvas_point) + QPointF(c->pos());
    QVERIFY2(qAbs(back.x() - grid_point.x()) < 1e-9 && qAbs(back.y() - grid_point.y()) < 1e-9,
             qPrintable(QStringLiteral("%1,%2").arg(back.x()).arg(back.y())));
}

void TstWidgetGrid::canvas_sizes_follow_turn_margin_and_minimum() {
    World w;
    const int f = w.probe_factory();
    CanvasContainer* big = w.place(f, QRect(0, 0, 400, 300));
    CanvasContainer* inner = w.place(f, QRect(40, 40, 120, 80), 1);
    CanvasContainer* tiny = w.place(f, QRect(500, 0, 10, 10));
    // E: height by width; enclosed by `big`: margin 2, 4 pixels less each way.
    QCOMPARE(inner->widget_margin(), 2);
    QCOMPARE(inner->get_widget_canvas()->size(), QSize(76, 116));
    QCOMPARE(big->widget_margin(), 0);
    QCOMPARE(big->get_widget_canvas()->size(), QSize(400, 300));
    // Never below 20 by 20.
    QCOMPARE(tiny->get_widget_canvas()->size(), QSize(20, 20));
    // Moved out of `big`, the inner canvas takes the full turned size.
    inner->set_rect(QRect(0, 320, 120, 80));
    QCOMPARE(inner->widget_margin(), 0);
    QCOMPARE(inner->get_widget_canvas()->size(), QSize(80, 120));
    inner->rotate();
    QCOMPARE(inner->get_widget_canvas()->size(), QSize(120, 80));
    // The sprite stays centred: the canvas's centre lies at the container's.
    big->set_widget_margin(2);
    QCOMPARE(big->viewport_sprite()->transform().map(QPointF(198, 148)), QPointF(200, 150));
}

void TstWidgetGrid::widget_kinds_and_their_canvases() {
    World w;
    // A placeholder is replaced by the canvas, which holds what it held.
    QPointer<Holder> holder;
    const int hf = w.add_factory(QStringLiteral("holder"), [&holder] {
        holder = new Holder;
        return holder.data();
    });
    CanvasContainer* c = w.place(hf, QRect(0, 0, 200, 100));
    QVERIFY(holder && c->get_widget() == holder);
    tuvi::Canvas* canvas = c->get_widget_canvas();
    QVERIFY(canvas);
    QCOMPARE(canvas->objectName(), QStringLiteral("main_canvas"));
    QCOMPARE(canvas->parent(), holder.data());
    QVERIFY(canvas->resizable());
    QCOMPARE(canvas->min_size().expandedTo(QSize(20, 20)), canvas->min_size());
    QCOMPARE(holder->gui->parentWidget(), canvas->content());
    QCOMPARE(holder->gui->size(), QSize(200, 100));
    // The widget's own code laying out its main GUI in the (gone) placeholder
    // does not undo the fill, also turned.
    holder->gui->setGeometry(0, 0, 160, 120);
    QCOMPARE(holder->gui->geometry(), QRect(0, 0, 200, 100));
    c->rotate();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(canvas->size(), QSize(100, 200));
    QCOMPARE(holder->gui->size(), QSize(100, 200));
    c->rotate();
    c->rotate();
    c->rotate();
    QCOMPARE(holder->placeholder->objectName(), QStringLiteral("main_canvas_placeholder"));
    QCOMPARE(holder->parent(), c->content());
    // Both names of the prefix, the host API and the root, also inside the canvas.
    for (const QString& key : {tuvi::widget_meta::PREFIX, tuvi::widget_meta::GRID_PREFIX})
        QCOMPARE(tuvi::widget_ports_prefix(holder->gui, key),
                 QStringLiteral("tuvi/widget_grid_1/Probe 1/"));
    QCOMPARE(tuvi::widget_root_of(holder->gui), holder.data());
    QCOMPARE(tuvi::host_api_of(holder->gui), w.grid->host_api());
    QVERIFY(c->product_id_label()->isHidden());

    // A widget that is itself a QWidget is its canvas's content.
    CanvasContainer* pc = w.place(w.probe_factory(), QRect(0, 200, 200, 100));
    Probe* p = w.probe_of(pc);
    QVERIFY(p);
    QCOMPARE(pc->get_widget_canvas()->content(), p);
    QCOMPARE(pc->get_widget_canvas()->parent(), pc->content());
    QVERIFY(p->frame_input);
    QVERIFY(
        w.fixture->router()->has_output_port(QStringLiteral("tuvi/widget_grid_1/Probe 2/value")));
    QVERIFY(pc->get_config_canvas());

    // An object without a placeholder is not taken: the container stays empty.
    QPointer<QObject> plain;
    const int of = w.add_factory(QStringLiteral("plain"), [&plain] {
        plain = new QObject;
        return plain.data();
    });
    CanvasContainer* empty = w.place(of, QRect(300, 0, 80, 80));
    QVERIFY(empty);
    QVERIFY(!empty->get_widget() && !empty->get_widget_canvas() && !empty->has_view());
    QVERIFY(!plain); // freed, nothing holds it
    QVERIFY(!empty->product_id_label()->isHidden());
    empty->configure(-1);
    QCOMPARE(empty->settings_task_id(), -1);

    // Deleting a container takes its widget's ports.
    platform::end(pc);
    w.flush();
    QVERIFY(
        !w.fixture->router()->has_output_port(QStringLiteral("tuvi/widget_grid_1/Probe 2/value")));
}

void TstWidgetGrid::names_come_from_the_product_name() {
    World w;
    const int f = w.add_factory(
        QStringLiteral("kem_widgets.data_transfer_button"), [] { return new Holder; },
        QStringLiteral("Data Transfer Button"));
    CanvasContainer* a = w.grid->add_widget(f, {0, 0});
    CanvasContainer* b = w.grid->add_widget(f, {0, 0});
    QCOMPARE(a->get_widget_name(), QStringLiteral("Data Transfer Button 1"));
    QCOMPARE(a->objectName(), QStringLiteral("Data Transfer Button 1_container"));
    QCOMPARE(b->get_widget_name(), QStringLiteral("Data Transfer Button 2"));
    platform::end(a);
    QCOMPARE(w.grid->add_widget(f, {0, 0})->get_widget_name(),
             QStringLiteral("Data Transfer Button 1"));
    QVERIFY(!w.grid->add_widget(9999, {0, 0}));
}

void TstWidgetGrid::fingers_reach_the_canvas_and_frame_input() {
    World w;
    CanvasContainer* c = w.place(w.probe_factory(), QRect(100, 50, 200, 80), 1);
    Probe* p = w.probe_of(c);
    w.grid->_canvas_input(touch(3, {300, 90}, true));
    w.grid->_canvas_input(drag(3, {290, 100}));
    w.grid->_canvas_input(touch(3, {290, 100}, false));
    // Frame input made from the canvas's touches, in the widget's own coordinates.
    QCOMPARE(p->frame_events.size(), 3);
    QCOMPARE(p->frame_events[0].kind, E::ScreenTouch);
    QVERIFY(p->frame_events[0].pressed);
    QCOMPARE(p->frame_events[0].index, 3);
    QCOMPARE(p->frame_events[0].position, QPointF(40, 0));
    QCOMPARE(p->frame_events[1].kind, E::ScreenDrag);
    QCOMPARE(p->frame_events[1].position, QPointF(50, 10));
    QCOMPARE(p->frame_events[1].relative, QPointF(10, 10));
    QCOMPARE(p->frame_events[2].kind, E::ScreenTouch);
    QVERIFY(!p->frame_events[2].pressed);
    QCOMPARE(p->canvas_events.size(), 3);
    // After disable, the canvas input goes on and the frame input stops.
    w.grid->host_api()->disable_widget_frame_input(p);
    w.grid->_canvas_input(touch(0, {200, 90}, true));
    QCOMPARE(p->frame_events.size(), 3);
    QCOMPARE(p->canvas_events.size(), 4);
    // Finger 0 is the mouse of the widget's controls: the line edit took focus.
    QVERIFY(p->line->hasFocus());
    // An object outside the grid gets no frame input from it.
    QObject stray;
    QVERIFY(!w.grid->host_api()->enable_widget_frame_input(&stray));
}

void TstWidgetGrid::drops_pass_over_containers_without_canvas() {
    World w;
    CanvasContainer* under = w.place(w.probe_factory(), QRect(0, 0, 200, 200));
    CanvasContainer* empty = w.grid->add_widget_container();
    empty->init(w.grid->host_api(), QStringLiteral("missing1"), QStringLiteral("missing"));
    empty->set_rect(QRect(0, 0, 200, 200));
    CanvasContainer* start = w.place(w.probe_factory(), QRect(400, 0, 100, 100));
    QLabel control;
    w.wm->dangling.insert(0, &control);
    w.grid->_canvas_input(touch(0, {450, 50}, true));
    w.grid->_canvas_input(touch(0, {100, 100}, false));
    // The drop goes to the widget below the empty container, and the release to
    // the widget where the touch began. (The two equal rectangles enclose each
    // other: the canvas below has a margin of 2.)
    const Probe* p = w.probe_of(under);
    QCOMPARE(p->frame_events.size(), 1);
    QVERIFY(!p->frame_events[0].pressed);
    QCOMPARE(p->frame_events[0].position, QPointF(98, 98));
    QCOMPARE(w.probe_of(start)->frame_events.size(), 2);
    // A press on the empty container reaches nothing but makes it the keyboard one.
    w.wm->dangling.clear();
    w.grid->_canvas_input(touch(0, {100, 100}, true));
    QCOMPARE(w.grid->keyboard_container(), empty);
    QCOMPARE(p->frame_events.size(), 1);
    w.grid->_canvas_input(key(QLatin1Char('x'), true)); // no canvas: dropped
}

void TstWidgetGrid::keys_go_to_the_keyboard_container() {
    World w;
    const int f = w.probe_factory();
    CanvasContainer* a = w.place(f, QRect(0, 0, 200, 100));
    CanvasContainer* b = w.place(f, QRect(0, 200, 200, 100), 2);
    // No keyboard container yet: keys are dropped.
    w.grid->_canvas_input(key(QLatin1Char('z'), true));
    QCOMPARE(w.grid->keyboard_container(), nullptr);
    w.grid->_canvas_input(touch(0, {100, 50}, true));
    w.grid->_canvas_input(touch(0, {100, 50}, false));
    for (QChar ch : QStringLiteral("hi")) {
        w.grid->_canvas_input(key(ch, true));
        w.grid->_canvas_input(key(ch, false));
    }
    // Typed after the finger was lifted, into the first widget's canvas.
    QCOMPARE(w.probe_of(a)->line->text(), QStringLiteral("hi"));
    QCOMPARE(w.probe_of(a)->canvas_events.last().kind, E::Key);
    // Another container touched takes the keys from then on.
    w.grid->_canvas_input(touch(0, {100, 250}, true));
    w.grid->_canvas_input(touch(0, {100, 250}, false));
    QCOMPARE(w.grid->keyboard_container(), b);
    w.grid->_canvas_input(key(QLatin1Char('o'), true));
    QCOMPARE(w.probe_of(b)->line->text(), QStringLiteral("o"));
    QCOMPARE(w.probe_of(a)->line->text(), QStringLiteral("hi"));
}

void TstWidgetGrid::keyboard_container_gone_drops_keys() {
    World w;
    CanvasContainer* c = w.place(w.probe_factory(), QRect(0, 0, 200, 100));
    w.grid->_canvas_input(touch(0, {100, 50}, true));
    QCOMPARE(w.grid->keyboard_container(), c);
    // Ended (freed at the end of the frame) and then freed: keys go nowhere.
    platform::end(c);
    w.grid->_canvas_input(key(QLatin1Char('a'), true));
    w.flush();
    QCOMPARE(w.grid->keyboard_container(), nullptr);
    w.grid->_canvas_input(key(QLatin1Char('a'), true));
    w.grid->_canvas_input(touch(0, {100, 50}, false));
    // Cleared by loading another file as well.
    CanvasContainer* d = w.place(w.probe_factory(), QRect(0, 0, 200, 100));
    w.grid->_canvas_input(touch(1, {10, 10}, true));
    QCOMPARE(w.grid->keyboard_container(), d);
    w.grid->clear();
    w.flush();
    w.grid->_canvas_input(key(QLatin1Char('b'), true));
    QCOMPARE(w.grid->keyboard_container(), nullptr);
}

void TstWidgetGrid::overlay_draws_in_canvas_coordinates() {
    World w;
    CanvasContainer* c = w.place(w.probe_factory(), QRect(100, 50, 200, 80), 1);
    c->set_widget_margin(2);
    Probe* p = w.probe_of(c);
    w.grid->host_api()->enable_overlay_draw(p);
    QCOMPARE(w.grid->overlay_registrations(), 1);
    QImage img(800, 600, QImage::Format_ARGB32);
    QPainter painter(&img);
    w.grid->draw_overlay(&painter);
    // E with a margin of 2: the canvas's origin is 2 pixels in from the top-right corner.
    QCOMPARE(p->overlay_origins, QList<QPointF>{QPointF(298, 52)});
}

void TstWidgetGrid::round_trip_is_the_panel_format() {
    World w;
    const int f = w.probe_factory();
    CanvasContainer* a = w.place(f, QRect(40, 80, 200, 120), 1);
    CanvasContainer* b = w.place(f, QRect(0, 0, 80, 80));
    w.probe_of(a)->config = QStringLiteral("{\"k\":1}");
    w.probe_of(b)->config = QVariant();
    const QString path = w.path(QStringLiteral("grid.conf"));
    QVERIFY(w.grid->save_to_file(path));
    const QByteArray bytes = read_all(path);
    QCOMPARE(bytes, panel_file({entry(40, 80, 200, 120, QStringLiteral("Probe 1"),
                                      QStringLiteral("probe"), 1, QStringLiteral("{\"k\":1}")),
                                entry(0, 0, 80, 80, QStringLiteral("Probe 2"),
                                      QStringLiteral("probe"), 0, QJsonValue())}));
    QVERIFY(w.grid->load_from_file(path));
    w.flush();
    const auto loaded = w.grid->get_widget_containers();
    QCOMPARE(loaded.size(), 2);
    QCOMPARE(loaded[0]->geometry(), QRect(40, 80, 200, 120));
    QCOMPARE(loaded[0]->get_widget_canvas()->size(), QSize(120, 200));
    QCOMPARE(w.probe_of(loaded[0])->loaded, QVariantList{QStringLiteral("{\"k\":1}")});
    QVERIFY(
        w.fixture->router()->has_output_port(QStringLiteral("tuvi/widget_grid_1/Probe 1/value")));
    QVERIFY(w.grid->save_to_file(path));
    QCOMPARE(read_all(path), bytes);
}

void TstWidgetGrid::panel_file_loads_into_grid_and_back() {
    World w;
    tuvi::WidgetPanel* panel = w.make_panel();
    const int f = w.probe_factory();
    tuvi::WidgetContainer* pa = panel->add_widget(f, {40, 40});
    pa->set_size({200, 120});
    pa->rotate();
    pa->rotate();
    w.probe_of(pa)->config = QStringLiteral("panel text");
    panel->add_widget(f, {300, 40});
    const QString panel_path = w.path(QStringLiteral("panel.conf"));
    QVERIFY(panel->save_to_file(panel_path));
    // Into a grid: names keep the form they were saved with.
    QVERIFY(w.grid->load_from_file(panel_path));
    const auto cs = w.grid->get_widget_containers();
    QCOMPARE(cs.size(), 2);
    QCOMPARE(cs[0]->get_widget_name(), QStringLiteral("Probe 1"));
    QCOMPARE(cs[0]->get_widget_orientation(), 2);
    QCOMPARE(cs[0]->get_widget_canvas()->size(), QSize(200, 120));
    QCOMPARE(w.probe_of(cs[0])->loaded, QVariantList{QStringLiteral("panel text")});
    QVERIFY(
        w.fixture->router()->has_output_port(QStringLiteral("tuvi/widget_grid_1/Probe 1/value")));
    // Saved by the grid it is the panel's file byte for byte; a new one from the
    // grid's factory list gets the grid's form of name.
    const QString grid_path = w.path(QStringLiteral("grid.conf"));
    QVERIFY(w.grid->save_to_file(grid_path));
    QCOMPARE(read_all(grid_path), read_all(panel_path));
    QCOMPARE(w.grid->add_widget(f, {0, 300})->get_widget_name(), QStringLiteral("Probe 3"));
    QVERIFY(w.grid->save_to_file(grid_path));
    // And back into the panel.
    QVERIFY(panel->load_from_file(grid_path));
    w.flush();
    const auto ps = panel->get_widget_containers();
    QCOMPARE(ps.size(), 3);
    QCOMPARE(ps[2]->get_widget_name(), QStringLiteral("Probe 3"));
    QCOMPARE(ps[0]->get_widget_frame()->frame_size(), QSizeF(200, 120));
    QVERIFY(panel->save_to_file(panel_path));
    QCOMPARE(read_all(panel_path), read_all(grid_path));
}

void TstWidgetGrid::late_factory_fills_turned_canvas() {
    World w;
    const QString path = w.path(QStringLiteral("late.conf"));
    CoreFixture::write_file(
        path, panel_file({entry(40, 40, 200, 80, QStringLiteral("late3"), QStringLiteral("late"), 3,
                                QStringLiteral("saved")),
                          entry(400, 40, 80, 80, QStringLiteral("late4"), QStringLiteral("late"), 0,
                                QStringLiteral("second"))}));
    QVERIFY(w.grid->load_from_file(path));
    const auto cs = w.grid->get_widget_containers();
    QCOMPARE(cs.size(), 2);
    QVERIFY(!cs[0]->get_widget_canvas());
    QCOMPARE(cs[0]->product_id_label()->text(), QStringLiteral("late"));
    // Touches on an empty container reach nothing.
    w.grid->_canvas_input(touch(0, {100, 60}, true));
    w.grid->_canvas_input(touch(0, {100, 60}, false));
    w.add_factory(QStringLiteral("late"), [] { return new Probe; });
    QVERIFY(w.probe_of(cs[0]) && w.probe_of(cs[1]));
    QCOMPARE(w.probe_of(cs[0])->loaded, QVariantList{QStringLiteral("saved")});
    QCOMPARE(w.probe_of(cs[1])->loaded, QVariantList{QStringLiteral("second")});
    QCOMPARE(cs[0]->geometry(), QRect(40, 40, 200, 80));
    QCOMPARE(cs[0]->get_widget_canvas()->size(), QSize(80, 200));
    QVERIFY(cs[0]->product_id_label()->isHidden());
    QVERIFY(w.fixture->router()->has_output_port(QStringLiteral("tuvi/widget_grid_1/late3/value")));
}

void TstWidgetGrid::sprite_renders_only_what_changed() {
    World w;
    QList<QPointer<Holder>> made;
    const int f = w.add_factory(QStringLiteral("holder"), [&made] {
        made << new Holder;
        return made.last().data();
    });
    CanvasContainer* a = w.place(f, QRect(0, 0, 200, 100));
    CanvasContainer* b = w.place(f, QRect(300, 0, 200, 100));
    w.grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.grid));
    // The scenes tell of their first layout at the next event processing.
    settle();
    w.grid->repaint();
    const int a0 = a->viewport_sprite()->picture()->renders();
    const int b0 = b->viewport_sprite()->picture()->renders();
    QVERIFY(a0 >= 1 && b0 >= 1);
    // Painting again without a change renders nothing anew.
    w.grid->repaint();
    QCOMPARE(a->viewport_sprite()->picture()->renders(), a0);
    // A change in one widget renders that canvas again, not the other one.
    w.grid->_canvas_input(touch(0, {100, 50}, true));
    made[0]->gui->setText(QStringLiteral("changed"));
    settle();
    w.grid->repaint();
    QCOMPARE(a->viewport_sprite()->picture()->renders(), a0 + 1);
    QCOMPARE(b->viewport_sprite()->picture()->renders(), b0);
    // Hidden, nothing is rendered.
    w.grid->hide();
    made[0]->gui->setText(QStringLiteral("again"));
    settle();
    QCOMPARE(a->viewport_sprite()->picture()->renders(), a0 + 1);
}

void TstWidgetGrid::widget_window_displays_and_takes_no_input() {
    Shell shell;
    auto* canvas = make_canvas(shell.fixture->root(), {200, 100});
    auto* other = make_canvas(shell.fixture->root(), {50, 50});
    Recorder rec(QStringLiteral("rec"));
    platform::add_to_group(&rec, tuvi::input_group_name(canvas));
    QSignalSpy display(canvas, &tuvi::Canvas::display);
    QSignalSpy conceal(canvas, &tuvi::Canvas::conceal);
    auto* window = new widget_grid::WidgetWindow(shell.view);
    window->setGeometry(0, 0, 400, 200);
    QVERIFY(!window->has_canvas() && !window->is_root_window());
    window->show_canvas(canvas, QRectF(0, 0, 100, 50));
    QCOMPARE(window->get_canvas(), canvas);
    QCOMPARE(display.size(), 1);
    QVERIFY(canvas->rendering());
    window->show_canvas(canvas, QRectF(0, 0, 100, 50)); // the same: nothing
    QCOMPARE(display.size(), 1);
    // Touches on it reach nothing.
    shell.root()->handle_event(touch(0, QPointF(10, 10), true));
    shell.root()->handle_event(touch(0, QPointF(10, 10), false));
    QVERIFY(rec.events.isEmpty());
    QVERIFY(!canvas->get_input_down(0));
    window->show_canvas(other);
    QCOMPARE(conceal.size(), 1);
    QVERIFY(!canvas->rendering());
    QVERIFY(!window->region());
    delete window;
}

QTEST_MAIN(TstWidgetGrid)
#include "tst_widget_grid.moc"
