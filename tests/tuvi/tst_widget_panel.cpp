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
#include "tuvi/lib/input_dispatch.h"
#include "tuvi/lib/widget_container.h"
#include "tuvi/lib/widget_contract.h"
#include "tuvi/lib/widget_frame.h"
#include "tuvi/lib/widget_panel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace tuvi_test;
using E = platform::InputEvent;
using tuvi::WidgetContainer;
using tuvi::WidgetPanel;

namespace {

// A widget that records its widget-frame input, keeps a port under its prefix
// and a configuration text; `configurable` gives it a configuration canvas.
class Probe : public ProbeBase {
  public:
    explicit Probe(bool configurable = true) {
        setObjectName(QStringLiteral("probe"));
        if (configurable) {
            auto* holder = new QWidget(this);
            holder->setObjectName(QStringLiteral("config_canvas"));
            holder->setGeometry(10, 20, 300, 180); // right edge 310, bottom 200
            auto* gui = new QWidget(holder);
            gui->setObjectName(QStringLiteral("config_gui"));
            gui->resize(300, 180);
        }
    }
    void ready() override {
        ++readies;
        if (auto* api = tuvi::host_api_of(this))
            frame_input = api->enable_widget_frame_input(this);
        open_port();
    }
    void _widget_frame_input(const E& e) override {
        events << e;
        if (on_event)
            on_event(e);
    }

    QList<E> events;
    int readies = 0;
    std::function<void(const E&)> on_event;
};

// Counts the endings it hears; a probe holds one as a part of its own.
class EndingCounter : public QObject, public platform::Node {
  public:
    using QObject::QObject;
    void ending() override { ++endings; }
    int endings = 0;
};

// A widget root with none of the optional operations.
class Bare : public QWidget {
  public:
    Bare() { setObjectName(QStringLiteral("bare")); }
};

// A started core with a fake wm and a shown 800x600 panel holding factories.
struct World : FakeWmWorld {
    World() { panel = make_host<WidgetPanel>(QStringLiteral("tuvi/widget_panel_1/")); }
    ~World() { delete panel; }
    int probe_factory(bool configurable = true) {
        return add_factory(QStringLiteral("probe"), [this, configurable] {
            auto* p = new Probe(configurable);
            made << p;
            return p;
        });
    }
    WidgetContainer* place(int factory, QRect rect) {
        WidgetContainer* c = panel->add_widget(factory, rect.topLeft());
        if (c)
            c->set_size(rect.size());
        return c;
    }
    Probe* probe_of(WidgetContainer* c) const { return dynamic_cast<Probe*>(c->get_widget()); }

    WidgetPanel* panel = nullptr;
    QList<QPointer<Probe>> made;
};

} // namespace

class TstWidgetPanel : public QObject {
    Q_OBJECT
  private slots:
    void names_count_up_and_reuse_freed_numbers();
    void add_widget_gives_metadata_prefix_and_size();
    void add_widget_refuses_bad_factories();
    void frame_points_follow_orientation_data();
    void frame_points_follow_orientation();
    void rotating_lays_the_frame_out();
    void fingers_use_their_slots_data();
    void fingers_use_their_slots();
    void press_outside_keeps_the_slot();
    void frame_events_are_touches_then_drags();
    void release_with_dangling_control_reaches_both_widgets();
    void edit_mode_takes_no_input();
    void margins_follow_enclosure();
    void overlay_draws_in_frame_coordinates();
    void save_and_load_round_trip();
    void saving_an_empty_panel_writes_it_empty();
    void save_failure_is_logged_and_keeps_old_file();
    void late_factory_fills_with_saved_configuration();
    void widget_without_operations_keeps_its_loaded_text();
    void bad_files_load_what_they_can_data();
    void bad_files_load_what_they_can();
    void broken_and_unreadable_files_are_logged_once();
    void reloading_frees_ports_before_new_widgets_take_them();
    void widget_nodes_hear_ending_once();
    void settings_task_opens_once_and_closes_on_back();
    void new_names_from_display_names_data();
    void new_names_from_display_names();
};

void TstWidgetPanel::names_count_up_and_reuse_freed_numbers() {
    World w;
    const int f = w.probe_factory();
    WidgetContainer* a = w.panel->add_widget(f, {0, 0});
    WidgetContainer* b = w.panel->add_widget(f, {0, 0});
    QCOMPARE(a->get_widget_name(), QStringLiteral("probe 1"));
    QCOMPARE(b->get_widget_name(), QStringLiteral("probe 2"));
    QCOMPARE(a->objectName(), QStringLiteral("probe 1_container"));
    platform::end(a);
    WidgetContainer* c = w.panel->add_widget(f, {0, 0});
    QCOMPARE(c->get_widget_name(), QStringLiteral("probe 1"));
    QCOMPARE(w.panel->get_widget_containers(), (QList<WidgetContainer*>{b, c}));
}

void TstWidgetPanel::new_names_from_display_names_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("name");
    QTest::newRow("product name") << "Text Edit"
                                  << ""
                                  << "Text Edit 1";
    QTest::newRow("display name first") << "Gamepad Widget (Stick)"
                                        << "Stick"
                                        << "Stick 1";
    QTest::newRow("a slash would split the path") << "In/Out"
                                                  << ""
                                                  << "In_Out 1";
    QTest::newRow("colon and blanks") << "  a:b   c "
                                      << ""
                                      << "a_b c 1";
    QTest::newRow("nothing left") << " "
                                  << ""
                                  << "Widget 1";
}

void TstWidgetPanel::new_names_from_display_names() {
    QFETCH(QString, product);
    QFETCH(QString, display);
    QFETCH(QString, name);
    World w;
    QVariantMap factory{
        {QStringLiteral("type"), QStringLiteral("widget_factory")},
        {QStringLiteral("product_id"), QStringLiteral("probe")},
        {QStringLiteral("product_name"), product},
        {QStringLiteral("create_widget_func"),
         platform::FuncRef::make([] { return static_cast<QObject*>(new Probe); }).to_variant()}};
    if (!display.isEmpty())
        factory.insert(QStringLiteral("display_name"), display);
    const int f = w.core()->add_task(factory);
    WidgetContainer* c = w.panel->add_widget(f, {0, 0});
    QCOMPARE(c->get_widget_name(), name);
    QVERIFY(w.fixture->router()->has_output_port(QStringLiteral("tuvi/widget_panel_1/") + name +
                                                 QStringLiteral("/value")));
    // The next one takes the next number.
    QCOMPARE(w.panel->add_widget(f, {0, 0})->get_widget_name(), name.chopped(1) + u'2');
}

void TstWidgetPanel::add_widget_gives_metadata_prefix_and_size() {
    World w;
    const int f = w.probe_factory();
    WidgetContainer* c = w.panel->add_widget(f, {40, 80});
    Probe* p = w.probe_of(c);
    QVERIFY(p);
    QCOMPARE(p->readies, 1);
    QCOMPARE(c->geometry(), QRect(QPoint(40, 80), WidgetContainer::DEFAULT_SIZE));
    QCOMPARE(c->get_widget_product_id(), QStringLiteral("probe"));
    QVERIFY(p->frame_input);
    QCOMPARE(tuvi::meta_object(p, tuvi::widget_meta::FRAME), c->get_widget_frame());
    QCOMPARE(tuvi::widget_root_of(p), p);
    QCOMPARE(tuvi::host_api_of(p), w.panel->host_api());
    QVERIFY(
        w.fixture->router()->has_output_port(QStringLiteral("tuvi/widget_panel_1/probe 1/value")));
    // The configuration canvas replaced the placeholder, sized by its right and
    // bottom edges, and holds the configuration GUI with the metadata.
    tuvi::Canvas* config = c->get_config_canvas();
    QVERIFY(config);
    QCOMPARE(config->objectName(), QStringLiteral("config_canvas"));
    QCOMPARE(config->parent(), p);
    QVERIFY(!config->resizable());
    QCOMPARE(config->content()->objectName(), QStringLiteral("config_gui"));
    QCOMPARE(config->size(), QSize(310, 200));
    QCOMPARE(tuvi::widget_root_of(config->content()), p);
    QVERIFY(c->product_id_label()->isHidden());
}

void TstWidgetPanel::add_widget_refuses_bad_factories() {
    World w;
    const int null_factory = w.add_factory(QStringLiteral("none"), [] { return nullptr; });
    const int no_name =
        w.core()->add_task({{QStringLiteral("type"), QStringLiteral("widget_factory")},
                            {QStringLiteral("product_id"), QStringLiteral("x")}});
    QVERIFY(!w.panel->add_widget(null_factory, {0, 0}));
    QVERIFY(!w.panel->add_widget(no_name, {0, 0}));
    QVERIFY(!w.panel->add_widget(9999, {0, 0}));
    QVERIFY(w.panel->get_widget_containers().isEmpty());
}

void TstWidgetPanel::frame_points_follow_orientation_data() {
    add_turned_point_rows("panel_point", "frame_point");
}

void TstWidgetPanel::frame_points_follow_orientation() {
    QFETCH(int, orientation);
    QFETCH(QPointF, panel_point);
    QFETCH(QPointF, frame_point);
    World w;
    WidgetContainer* c = w.place(w.probe_factory(), QRect(100, 50, 200, 80));
    for (int i = 0; i < orientation; ++i)
        c->rotate();
    QCOMPARE(tuvi::frame_point(c, panel_point), frame_point);
    // The same point through the panel's input reaches the widget there.
    w.panel->_canvas_input(touch(0, panel_point, true));
    QCOMPARE(w.probe_of(c)->events.last().position, frame_point);
    // The frame's drawing transform maps the frame point back onto the panel point.
    const QPointF back =
        c->get_widget_frame()->frame_to_container().map(frame_point) + QPointF(c->pos());
    QCOMPARE(back, panel_point);
}

void TstWidgetPanel::rotating_lays_the_frame_out() {
    World w;
    WidgetContainer* c = w.place(w.probe_factory(), QRect(0, 0, 200, 80));
    tuvi::WidgetFrame* frame = c->get_widget_frame();
    const QList<QPair<QSizeF, QPointF>> expected = {
        {{80, 200}, {200, 0}}, {{200, 80}, {200, 80}}, {{80, 200}, {0, 80}}, {{200, 80}, {0, 0}}};
    for (int i = 0; i < 4; ++i) {
        c->rotate();
        QCOMPARE(c->get_widget_orientation(), (i + 1) % 4);
        QCOMPARE(c->get_widget_rotation(), 90 * ((i + 1) % 4));
        QCOMPARE(frame->frame_size(), expected[i].first);
        QCOMPARE(frame->frame_to_container().map(QPointF(0, 0)), expected[i].second);
        QCOMPARE(QSizeF(frame->frame_canvas()->size()), expected[i].first);
    }
}

void TstWidgetPanel::fingers_use_their_slots_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("slot");
    QTest::newRow("finger 3") << int(E::ScreenTouch) << 3 << 3;
    QTest::newRow("finger 7") << int(E::ScreenTouch) << 7 << 7;
    QTest::newRow("finger 8") << int(E::ScreenTouch) << 8 << 0;
    QTest::newRow("finger 12") << int(E::ScreenTouch) << 12 << 0;
    QTest::newRow("mouse") << int(E::MouseButton) << 5 << 0;
}

void TstWidgetPanel::fingers_use_their_slots() {
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(int, slot);
    World w;
    WidgetContainer* c = w.place(w.probe_factory(), QRect(0, 0, 100, 100));
    E press = touch(index, {10, 10}, true);
    press.kind = E::Kind(kind);
    w.panel->_canvas_input(press);
    QCOMPARE(w.panel->finger_container(slot), c);
    QCOMPARE(w.probe_of(c)->events.last().index, slot);
    QVERIFY(c->get_widget_frame()->get_input_down(slot));
    E motion = drag(index, {30, 40});
    motion.kind = kind == E::MouseButton ? E::MouseMotion : E::ScreenDrag;
    w.panel->_canvas_input(motion);
    QCOMPARE(w.probe_of(c)->events.last().kind, E::ScreenDrag);
    QCOMPARE(w.probe_of(c)->events.last().position, QPointF(30, 40));
}

void TstWidgetPanel::press_outside_keeps_the_slot() {
    World w;
    WidgetContainer* c = w.place(w.probe_factory(), QRect(0, 0, 100, 100));
    Probe* p = w.probe_of(c);
    w.panel->_canvas_input(touch(2, {500, 500}, true)); // on the panel, on no container
    w.panel->_canvas_input(touch(2, {900, 10}, true));  // outside the panel
    QVERIFY(!w.panel->finger_container(2));
    w.panel->_canvas_input(drag(2, {50, 50}));
    w.panel->_canvas_input(touch(2, {50, 50}, false));
    QVERIFY(p->events.isEmpty());
    // Keys are ignored.
    E key;
    key.kind = E::Key;
    key.position = {50, 50};
    w.panel->_canvas_input(key);
    QVERIFY(p->events.isEmpty());
}

void TstWidgetPanel::frame_events_are_touches_then_drags() {
    World w;
    WidgetContainer* c = w.place(w.probe_factory(), QRect(0, 0, 100, 100));
    Probe* p = w.probe_of(c);
    w.panel->_canvas_input(touch(1, {10, 10}, true));
    w.panel->_canvas_input(drag(1, {15, 22}));
    w.panel->_canvas_input(touch(1, {15, 22}, false));
    QCOMPARE(p->events.size(), 3);
    QCOMPARE(p->events[0].kind, E::ScreenTouch);
    QVERIFY(p->events[0].pressed);
    QCOMPARE(p->events[0].id, 1);
    QCOMPARE(p->events[0].device, 0);
    QCOMPARE(p->events[1].kind, E::ScreenDrag);
    QCOMPARE(p->events[1].relative, QPointF(5, 12));
    QCOMPARE(p->events[1].speed, QPointF(5, 12));
    QCOMPARE(p->events[1].id, 2);
    QCOMPARE(p->events[2].kind, E::ScreenTouch);
    QVERIFY(!p->events[2].pressed);
    QCOMPARE(p->events[2].id, 3);
    // After the release the drag of that finger goes nowhere.
    w.panel->_canvas_input(drag(1, {20, 20}));
    QCOMPARE(p->events.size(), 3);
}

void TstWidgetPanel::release_with_dangling_control_reaches_both_widgets() {
    World w;
    const int f = w.probe_factory();
    WidgetContainer* left = w.place(f, QRect(0, 0, 100, 100));
    WidgetContainer* right = w.place(f, QRect(200, 0, 100, 100));
    QWidget control;
    // A release over another widget while a control dangles: both get a release.
    w.panel->_canvas_input(touch(0, {50, 50}, true));
    w.wm->dangling.insert(0, &control);
    w.panel->_canvas_input(touch(0, {250, 50}, false));
    QCOMPARE(w.probe_of(right)->events.size(), 1);
    QVERIFY(!w.probe_of(right)->events[0].pressed);
    QCOMPARE(w.probe_of(right)->events[0].position, QPointF(50, 50));
    QCOMPARE(w.probe_of(left)->events.size(), 2);
    QVERIFY(!w.probe_of(left)->events[1].pressed);
    // Over the widget where it began: two releases, the second while already up.
    w.panel->_canvas_input(touch(0, {50, 50}, true));
    w.panel->_canvas_input(touch(0, {60, 60}, false));
    const QList<E>& ev = w.probe_of(left)->events;
    QCOMPARE(ev.size(), 5);
    QVERIFY(ev[3].kind == E::ScreenTouch && !ev[3].pressed);
    QVERIFY(ev[4].kind == E::ScreenTouch && !ev[4].pressed);
    // Without a control only the widget where the touch began hears it.
    w.wm->dangling.clear();
    w.panel->_canvas_input(touch(0, {50, 50}, true));
    w.panel->_canvas_input(touch(0, {250, 50}, false));
    QCOMPARE(w.probe_of(right)->events.size(), 1);
    // A slot whose container went counts as empty.
    w.panel->_canvas_input(touch(3, {50, 50}, true));
    platform::end(left);
    w.panel->_canvas_input(drag(3, {55, 55}));
    w.panel->_canvas_input(touch(3, {55, 55}, false));
    w.flush();
    QVERIFY(!w.panel->finger_container(3));
}

void TstWidgetPanel::edit_mode_takes_no_input() {
    World w;
    w.place(w.probe_factory(), QRect(0, 0, 100, 100));
    const QString group = tuvi::canvas_input_group_of(w.panel);
    QVERIFY(platform::is_in_group(w.panel, group));
    w.panel->toggle_edit_mode(true);
    QVERIFY(!platform::is_in_group(w.panel, group));
    w.panel->toggle_edit_mode(false);
    QVERIFY(platform::is_in_group(w.panel, group));
}

void TstWidgetPanel::margins_follow_enclosure() {
    World w;
    const int f = w.probe_factory();
    WidgetContainer* big = w.place(f, QRect(0, 0, 400, 400));
    WidgetContainer* inner = w.place(f, QRect(40, 40, 80, 80));
    WidgetContainer* twin_a = w.place(f, QRect(500, 0, 120, 120));
    WidgetContainer* twin_b = w.place(f, QRect(500, 0, 120, 120));
    WidgetContainer* apart = w.place(f, QRect(0, 450, 80, 80));
    // Touching the big one's edge from inside still counts as inside it.
    WidgetContainer* edge = w.place(f, QRect(320, 320, 80, 80));
    QVERIFY(big->background_opaque() && big->widget_margin() == 0);
    QVERIFY(!inner->background_opaque() && inner->widget_margin() == 2);
    QVERIFY(!twin_a->background_opaque() && !twin_b->background_opaque());
    QVERIFY(apart->background_opaque());
    QVERIFY(!edge->background_opaque());
    // Moving out gives the background back.
    inner->set_position({600, 300});
    QVERIFY(inner->background_opaque() && inner->widget_margin() == 0);
    twin_b->set_size({100, 100});
    QVERIFY(twin_a->background_opaque());
    QVERIFY(!twin_b->background_opaque());
}

void TstWidgetPanel::overlay_draws_in_frame_coordinates() {
    World w;
    const int f = w.probe_factory();
    WidgetContainer* c = w.place(f, QRect(100, 50, 200, 80));
    c->rotate(); // E: the frame's origin is the container's top-right corner
    Probe* p = w.probe_of(c);
    auto* api = w.panel->host_api();
    api->enable_overlay_draw(p);
    api->enable_overlay_draw(p);       // twice: one registration
    api->enable_overlay_draw(w.panel); // not below any container
    QCOMPARE(w.panel->overlay_registrations(), 1);
    QImage img(800, 600, QImage::Format_ARGB32);
    {
        QPainter painter(&img);
        w.panel->draw_overlay(&painter);
    }
    QCOMPARE(p->overlay_origins, QList<QPointF>{QPointF(300, 50)});
    api->disable_overlay_draw(p);
    QCOMPARE(w.panel->overlay_registrations(), 0);
    // A registration whose container went is dropped on the next draw.
    api->enable_overlay_draw(p);
    platform::end(c);
    QPainter painter(&img);
    w.panel->draw_overlay(&painter);
    QCOMPARE(w.panel->overlay_registrations(), 0);
}

void TstWidgetPanel::save_and_load_round_trip() {
    World w;
    const int f = w.probe_factory();
    WidgetContainer* a = w.place(f, QRect(40, 80, 200, 120));
    WidgetContainer* b = w.place(f, QRect(0, 0, 80, 80));
    a->rotate();
    w.probe_of(a)->config = QStringLiteral("{\"k\":1}");
    w.probe_of(b)->config = QVariant(); // gives nothing to save
    const QString path = w.path(QStringLiteral("panel.conf"));
    QVERIFY(w.panel->save_to_file(path));
    const QByteArray bytes = read_all(path);
    QVERIFY(!bytes.endsWith('\n') && bytes.startsWith('{'));
    const QJsonObject saved = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(saved.value(QStringLiteral("version")).toInt(-1), 0);
    const QJsonArray list = saved.value(QStringLiteral("widget_containers")).toArray();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].toObject(), entry(40, 80, 200, 120, QStringLiteral("probe 1"),
                                       QStringLiteral("probe"), 1, QStringLiteral("{\"k\":1}")));
    QCOMPARE(list[1].toObject().value(QStringLiteral("widget_config_string")), QJsonValue());

    QVERIFY(w.panel->load_from_file(path));
    w.flush();
    const auto loaded = w.panel->get_widget_containers();
    QCOMPARE(loaded.size(), 2);
    QCOMPARE(loaded[0]->geometry(), QRect(40, 80, 200, 120));
    QCOMPARE(loaded[0]->get_widget_orientation(), 1);
    QCOMPARE(loaded[0]->get_widget_frame()->frame_size(), QSizeF(120, 200));
    QCOMPARE(w.probe_of(loaded[0])->loaded, QVariantList{QStringLiteral("{\"k\":1}")});
    // A null text is passed on as null.
    QCOMPARE(w.probe_of(loaded[1])->loaded.size(), 1);
    QVERIFY(w.probe_of(loaded[1])->loaded[0].isNull());
    QVERIFY(
        w.fixture->router()->has_output_port(QStringLiteral("tuvi/widget_panel_1/probe 1/value")));
    // Saving again gives the same bytes.
    QVERIFY(w.panel->save_to_file(path));
    QCOMPARE(read_all(path), bytes);
}

void TstWidgetPanel::saving_an_empty_panel_writes_it_empty() {
    World w;
    WidgetContainer* c = w.place(w.probe_factory(), QRect(0, 0, 80, 80));
    const QString path = w.path(QStringLiteral("panel.conf"));
    QVERIFY(w.panel->save_to_file(path));
    platform::end(c);
    QVERIFY(w.panel->save_to_file(path));
    QCOMPARE(read_all(path), QByteArray("{\"version\":0,\"widget_containers\":[]}"));
    QVERIFY(w.panel->load_from_file(path));
    QVERIFY(w.panel->get_widget_containers().isEmpty());
}

void TstWidgetPanel::save_failure_is_logged_and_keeps_old_file() {
    World w;
    w.place(w.probe_factory(), QRect(0, 0, 80, 80));
    const QString missing_dir = w.path(QStringLiteral("no/such/dir/panel.conf"));
    w.fixture->clear_log();
    QVERIFY(!w.panel->save_to_file(missing_dir));
    QCOMPARE(w.fixture->log_texts().size(), 1);
    QVERIFY(w.fixture->log_texts()[0].startsWith(
        QStringLiteral("save_to_file(): Unable to write ") + missing_dir + QStringLiteral(": ")));
    QVERIFY(w.fixture->log_texts()[0].size() > missing_dir.size() + 33); // a reason follows

    // A folder that takes no new files: the old file stays whole.
    const QString dir = w.path(QStringLiteral("locked"));
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/panel.conf");
    CoreFixture::write_file(path, "old contents");
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(dir + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        QSKIP("permissions do not bind this user (root)");
    }
    QVERIFY(!w.panel->save_to_file(path));
    QCOMPARE(read_all(path), QByteArray("old contents"));
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TstWidgetPanel::late_factory_fills_with_saved_configuration() {
    World w;
    const QString path = w.path(QStringLiteral("late.conf"));
    CoreFixture::write_file(
        path, panel_file({entry(40, 40, 200, 80, QStringLiteral("probe.3"), QStringLiteral("late"),
                                3, QStringLiteral("saved text")),
                          entry(0, 200, 80, 80, QStringLiteral("probe.4"), QStringLiteral("late"),
                                0, QStringLiteral("second"))}));
    QVERIFY(w.panel->load_from_file(path));
    const auto cs = w.panel->get_widget_containers();
    QCOMPARE(cs.size(), 2);
    QVERIFY(!cs[0]->get_widget());
    QVERIFY(!cs[0]->product_id_label()->isHidden());
    QCOMPARE(cs[0]->product_id_label()->text(), QStringLiteral("late"));
    // Turned size at once, before the widget comes.
    QCOMPARE(cs[0]->get_widget_frame()->frame_size(), QSizeF(80, 200));
    // Unfilled containers save what they were loaded with.
    QCOMPARE(cs[0]->get_widget_config_string(), QVariant(QStringLiteral("saved text")));

    // A factory of another product changes nothing; the matching one fills both.
    w.probe_factory();
    QVERIFY(!cs[0]->get_widget());
    w.add_factory(QStringLiteral("late"), [&w] {
        auto* p = new Probe;
        w.made << p;
        return p;
    });
    Probe* first = w.probe_of(cs[0]);
    QVERIFY(first && w.probe_of(cs[1]));
    QCOMPARE(first->loaded, QVariantList{QStringLiteral("saved text")});
    QCOMPARE(w.probe_of(cs[1])->loaded, QVariantList{QStringLiteral("second")});
    QCOMPARE(cs[0]->geometry(), QRect(40, 40, 200, 80));
    QCOMPARE(cs[0]->get_widget_frame()->frame_size(), QSizeF(80, 200));
    QVERIFY(cs[0]->product_id_label()->isHidden());
    QVERIFY(
        w.fixture->router()->has_output_port(QStringLiteral("tuvi/widget_panel_1/probe.3/value")));
    // A second factory of the same product does not fill a container again.
    const int before = int(w.made.size());
    w.add_factory(QStringLiteral("late"), [] { return new Probe; });
    QCOMPARE(int(w.made.size()), before);
    QCOMPARE(w.probe_of(cs[0]), first);
}

void TstWidgetPanel::widget_without_operations_keeps_its_loaded_text() {
    World w;
    w.add_factory(QStringLiteral("bare"), [] { return new Bare; });
    const QString path = w.path(QStringLiteral("bare.conf"));
    CoreFixture::write_file(
        path, panel_file({entry(0, 0, 80, 80, QStringLiteral("bare.1"), QStringLiteral("bare"), 2,
                                QStringLiteral("opaque"))}));
    QVERIFY(w.panel->load_from_file(path));
    WidgetContainer* c = w.panel->get_widget_containers().value(0);
    QVERIFY(c && c->get_widget());
    QCOMPARE(c->get_widget_config_string(), QVariant(QStringLiteral("opaque")));
    c->rotate();
    QCOMPARE(c->get_widget_orientation(), 3);
    c->configure(-1); // no configuration canvas: nothing
    QCOMPARE(c->settings_task_id(), -1);
    // Added from a factory, it saves the empty text.
    WidgetContainer* added = w.panel->add_widget(
        w.add_factory(QStringLiteral("bare2"), [] { return new Bare; }), {0, 0});
    QCOMPARE(added->get_widget_config_string(), QVariant(QStringLiteral("")));
}

void TstWidgetPanel::bad_files_load_what_they_can_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("containers");
    QTest::addColumn<QRect>("first_rect");
    QTest::addColumn<int>("first_orientation");
    const QByteArray good = panel_file({entry(40, 40, 80, 80, QStringLiteral("probe.1"),
                                              QStringLiteral("probe"), 1, QStringLiteral(""))});
    const QRect none;
    QTest::newRow("truncated") << good.left(good.size() - 7) << 0 << none << 0;
    QTest::newRow("empty file") << QByteArray() << 0 << none << 0;
    QTest::newRow("empty object") << QByteArray("{}") << 0 << none << 0;
    QTest::newRow("top-level list") << QByteArray("[1,2]") << 0 << none << 0;
    QTest::newRow("version 1") << panel_file({entry(0, 0, 8, 8, QStringLiteral("a"),
                                                    QStringLiteral("b"), 0, QStringLiteral(""))},
                                             1)
                               << 0 << none << 0;
    QTest::newRow("no version") << QByteArray("{\"widget_containers\":[]}") << 0 << none << 0;
    {
        QJsonObject partial = entry(0, 0, 80, 80, QStringLiteral("probe.2"),
                                    QStringLiteral("probe"), 0, QStringLiteral(""));
        partial.remove(QStringLiteral("height"));
        QJsonObject wrong = entry(0, 0, 80, 80, QStringLiteral("probe.3"), QStringLiteral("probe"),
                                  0, QStringLiteral(""));
        wrong.insert(QStringLiteral("x"), QStringLiteral("ten"));
        QTest::newRow("entries missing or mistyped keys are skipped")
            << panel_file({partial, wrong, QJsonValue(7),
                           entry(120, 0, 80, 80, QStringLiteral("probe.4"), QStringLiteral("probe"),
                                 2, QJsonValue())})
            << 1 << QRect(120, 0, 80, 80) << 2;
    }
    QTest::newRow("huge sizes are bounded")
        << panel_file({entry(0, 0, 2000000000, 1e9, QStringLiteral("probe.1"),
                             QStringLiteral("probe"), 0, QStringLiteral(""))})
        << 1 << QRect(0, 0, WidgetPanel::MAX_WIDGET_SIZE, WidgetPanel::MAX_WIDGET_SIZE) << 0;
    QTest::newRow("negative positions and sizes")
        << panel_file({entry(-500, -1, -80, 0, QStringLiteral("probe.1"), QStringLiteral("probe"),
                             0, QStringLiteral(""))})
        << 1 << QRect(0, 0, 1, 1) << 0;
    QTest::newRow("unknown product id stays an empty container")
        << panel_file({entry(0, 0, 80, 80, QStringLiteral("x.1"),
                             QStringLiteral("nobody.makes.this"), 0, QStringLiteral(""))})
        << 1 << QRect(0, 0, 80, 80) << 0;
    QTest::newRow("orientation 7 counts as N")
        << panel_file({entry(0, 0, 80, 40, QStringLiteral("probe.1"), QStringLiteral("probe"), 7,
                             QStringLiteral(""))})
        << 1 << QRect(0, 0, 80, 40) << 0;
    QTest::newRow("orientation -3 counts as N")
        << panel_file({entry(0, 0, 80, 40, QStringLiteral("probe.1"), QStringLiteral("probe"), -3,
                             QStringLiteral(""))})
        << 1 << QRect(0, 0, 80, 40) << 0;
    QTest::newRow("orientation 1.0 is E")
        << QByteArray("{\"version\":0.0,\"widget_containers\":[{\"x\":0.0,\"y\":0,\"width\":80,"
                      "\"height\":40,"
                      "\"widget_name\":\"probe.1\",\"widget_product_id\":\"probe\",\"widget_"
                      "orientation\":1.0,"
                      "\"widget_config_string\":\"\"}]}")
        << 1 << QRect(0, 0, 80, 40) << 1;
    QTest::newRow("deep nesting") << QByteArray(100000, '[') << 0 << none << 0;
    QTest::newRow("deep nesting inside an entry")
        << QByteArray("{\"version\":0,\"widget_containers\":[") + QByteArray(5000, '[') << 0 << none
        << 0;
    QTest::newRow("non-UTF-8 bytes")
        << QByteArray(
               "{\"version\":0,\"widget_containers\":[{\"x\":0,\"y\":0,\"width\":80,\"height\":40,"
               "\"widget_name\":\"pr\xff\xfe\",\"widget_product_id\":\"probe\",\"widget_"
               "orientation\":0,"
               "\"widget_config_string\":\"\"}]}")
        << 0 << none << 0;
}

void TstWidgetPanel::bad_files_load_what_they_can() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, containers);
    QFETCH(QRect, first_rect);
    QFETCH(int, first_orientation);
    World w;
    w.probe_factory();
    w.place(w.probe_factory(), QRect(0, 0, 10, 10)); // cleared by the load
    const QString path = w.path(QStringLiteral("bad.conf"));
    CoreFixture::write_file(path, bytes);
    w.panel->load_from_file(path);
    const auto cs = w.panel->get_widget_containers();
    QCOMPARE(int(cs.size()), containers);
    if (containers > 0) {
        QCOMPARE(cs[0]->geometry(), first_rect);
        QCOMPARE(cs[0]->get_widget_orientation(), first_orientation);
    }
    // Loading never writes.
    QCOMPARE(read_all(path), bytes);
}

void TstWidgetPanel::broken_and_unreadable_files_are_logged_once() {
    World w;
    const QString path = w.path(QStringLiteral("broken.conf"));
    const QByteArray broken("{\"version\":0,\"widget_containers\":[{");
    CoreFixture::write_file(path, broken);
    for (int i = 0; i < 2; ++i) {
        w.fixture->clear_log();
        QVERIFY(!w.panel->load_from_file(path));
        QCOMPARE(w.fixture->log_texts().size(), 1);
        const QString text = w.fixture->log_texts()[0];
        QVERIFY2(text.startsWith(QStringLiteral("load_from_file(): Broken file ") + path +
                                 QStringLiteral(" (")),
                 qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral(", kept as ") + path + QStringLiteral(".bad")));
    }
    // Copied once and left in place.
    QCOMPARE(read_all(path), broken);
    QCOMPARE(read_all(path + QStringLiteral(".bad")), broken);
    QVERIFY(!QFile::exists(path + QStringLiteral(".bad.1")));
    // Of another version: ignored, not logged, not copied.
    const QString newer = w.path(QStringLiteral("newer.conf"));
    CoreFixture::write_file(newer, "{\"version\":1,\"widget_containers\":[]}");
    w.fixture->clear_log();
    QVERIFY(!w.panel->load_from_file(newer));
    QVERIFY(w.fixture->log_texts().isEmpty());
    QVERIFY(!QFile::exists(newer + QStringLiteral(".bad")));
    // A folder where the file should be cannot be read.
    const QString folder = w.path(QStringLiteral("folder.conf"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!w.panel->load_from_file(folder));
    QCOMPARE(w.fixture->log_texts().size(), 1);
    QVERIFY(w.fixture->log_texts()[0].startsWith(
        QStringLiteral("load_from_file(): Unable to read ") + folder + QStringLiteral(": ")));
}

void TstWidgetPanel::reloading_frees_ports_before_new_widgets_take_them() {
    World w;
    w.place(w.probe_factory(), QRect(0, 0, 80, 80));
    const QString path = w.path(QStringLiteral("p.conf"));
    QVERIFY(w.panel->save_to_file(path));
    auto* router = w.fixture->router();
    const QString port = QStringLiteral("tuvi/widget_panel_1/probe 1/value");
    QObject* before = router->get_output_port(port);
    QVERIFY(w.panel->load_from_file(path));
    // The new widget holds a port of its own at once, in the same frame.
    QObject* after = router->get_output_port(port);
    QVERIFY(after && after != before);
    QCOMPARE(w.probe_of(w.panel->get_widget_containers()[0])->port.get(), after);
    w.flush();
    QCOMPARE(router->get_output_port(port), after);
    w.panel->clear();
    QVERIFY(!router->has_output_port(port));
}

void TstWidgetPanel::widget_nodes_hear_ending_once() {
    World w;
    WidgetContainer* c = w.place(w.probe_factory(), QRect(0, 0, 200, 100));
    Probe* p = w.probe_of(c);
    QPointer<EndingCounter> part = new EndingCounter(p);
    const QString port = QStringLiteral("tuvi/widget_panel_1/probe 1/value");
    QVERIFY(w.fixture->router()->has_output_port(port));
    // The panel's ending reaches the widget's nodes; the container ended
    // afterwards does not make them hear it again.
    w.panel->ending();
    QVERIFY(!w.fixture->router()->has_output_port(port));
    QCOMPARE(part->endings, 1);
    QVERIFY(platform::is_ended(p) && platform::is_ended(part));
    platform::end(c);
    c->ending();
    QCOMPARE(part->endings, 1);
    w.flush();
    QVERIFY(!part);
}

void TstWidgetPanel::settings_task_opens_once_and_closes_on_back() {
    World w;
    auto* core = w.core();
    const int parent = core->add_task({{QStringLiteral("name"), QStringLiteral("Panel")}});
    WidgetContainer* c = w.place(w.probe_factory(), QRect(0, 0, 80, 80));
    c->configure(parent);
    const int id = c->settings_task_id();
    QVERIFY(id > 0);
    tuvi::Task* task = core->get_task(id);
    QCOMPARE(task->get_parent_task_id(), parent);
    QCOMPARE(task->name(), QStringLiteral("probe 1 settings"));
    QCOMPARE(task->canvas(), c->get_config_canvas());
    QVERIFY(task->properties.value(QStringLiteral("focus_wanted")).toBool());
    c->configure(parent);
    QCOMPARE(c->settings_task_id(), id);
    // The back operation closes it (the GUI does not handle back itself).
    QVERIFY(task->op(tuvi::task_keys::GO_BACK).call().toBool());
    QVERIFY(core->get_task_properties(id).isNull());
    QCOMPARE(c->settings_task_id(), -1);
    // Ending the container closes an open settings task with it.
    c->configure(parent);
    const int again = c->settings_task_id();
    QVERIFY(again > 0 && again != id);
    platform::end(c);
    QVERIFY(core->get_task_properties(again).isNull());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TstWidgetPanel tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_widget_panel.moc"
