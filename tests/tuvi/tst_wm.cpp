#include "tst_canvas_support.h"
#include "platform/func_ref.h"
#include "tuvi/lib/canvas_window.h"
#include "tuvi/lib/scroller.h"
#include "tuvi/wm/taskbar.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace tuvi_test;
using E = platform::InputEvent;

namespace {

QVariantMap task_with(tuvi::Canvas* canvas, const QString& name = QStringLiteral("t")) {
    return {{QStringLiteral("name"), name}, {QStringLiteral("canvas"), QVariant::fromValue<QObject*>(canvas)}};
}

QList<int> item_ids(tuvi::TaskBar* bar) {
    QList<int> out;
    for (auto* item : bar->items())
        out << item->get_task_id();
    return out;
}

// Asks for the dangling control when its canvas sees a release.
class DropTarget : public QObject, public tuvi::CanvasInputReceiver {
public:
    tuvi::WindowManager* wm = nullptr;
    QList<QWidget*> seen;
    void _canvas_input(const E& e) override {
        if (e.kind == E::ScreenTouch && !e.pressed)
            seen << wm->get_dangling_control(e.index);
    }
};

} // namespace

class TstWm : public QObject {
    Q_OBJECT
private slots:
    void taskbar_places_child_tasks();
    void removal_hands_over();
    void show_task_geometry_data();
    void show_task_geometry();
    void fullscreen_hides_taskbar();
    void back_requests_data();
    void back_requests();
    void back_keys_data();
    void back_keys();
    void close_and_ctrl_q_save_then_quit_data();
    void close_and_ctrl_q_save_then_quit();
    void ops_button_only_where_it_acts_data();
    void ops_button_only_where_it_acts();
    void empty_desktop_paints_only_itself();
    void taskbar_names_the_active_task();
    void taskbar_item_shows_pressed_while_down();
    void taskbar_keeps_the_active_item_in_view();
    void dangling_control_is_dropped_after_targets();
    void pick_up_without_touch_destroys();
    void pick_up_after_mouse_hover_destroys();
    void icon_spins_only_with_speed();
    void new_canvas_at_a_dead_ones_address();
};

void TstWm::taskbar_places_child_tasks() {
    Shell shell;
    auto* core = shell.core();
    auto* bar = shell.wm->taskbar();
    auto* c = make_canvas(shell.fixture->root(), {100, 100});
    const int a = core->add_task(task_with(c));
    const int b = core->add_task(task_with(c));
    const int a1 = core->add_task(task_with(c), a);
    const int a2 = core->add_task(task_with(c), a);
    const int b1 = core->add_task(task_with(c), b);
    const int factory = core->add_task({{QStringLiteral("type"), QStringLiteral("widget_factory")}});
    const int orphan = core->add_task(task_with(c), factory);
    QCOMPARE(item_ids(bar), (QList<int>{a, a1, a2, b, b1}));
    QVERIFY(!bar->item_for(factory) && !bar->item_for(orphan));
    QCOMPARE(bar->get_num_task_items(), 5);
    // A child of the first item lands right after it.
    const int a3 = core->add_task(task_with(c), a1);
    QCOMPARE(item_ids(bar), (QList<int>{a, a1, a3, a2, b, b1}));
    QCOMPARE(bar->active_task_id(), a3); // every new task with a canvas is shown

    core->change_task(a, {{QStringLiteral("name"), QStringLiteral("Renamed")},
                          {QStringLiteral("icon_spin_speed"), 5.0}});
    QCOMPARE(bar->item_for(a)->title(), QStringLiteral("Renamed"));
    QCOMPARE(bar->item_for(a)->icon()->spin_speed(), 5.0);
    core->change_task(a, {{QStringLiteral("icon"), QImage()}});
    QCOMPARE(bar->item_for(a)->icon()->spin_speed(), 5.0); // the key is still in the properties

    bar->select_task_by_pos(QPointF(bar->item_for(b)->mapTo(shell.view, QPoint(5, 5))));
    QCOMPARE(shell.wm->active_task_id(), b);
    QVERIFY(bar->item_for(b)->is_marked_active());
    QVERIFY(!bar->item_for(a)->is_marked_active());
}

void TstWm::removal_hands_over() {
    Shell shell;
    auto* core = shell.core();
    auto* window = shell.wm->window();
    auto* c1 = make_canvas(shell.fixture->root(), {100, 100});
    auto* c2 = make_canvas(shell.fixture->root(), {100, 100});
    auto* c3 = make_canvas(shell.fixture->root(), {100, 100});
    const int t1 = core->add_task(task_with(c1));
    const int t2 = core->add_task(task_with(c2));
    const int child = core->add_task(task_with(c2), t1);
    const int t3 = core->add_task(task_with(c3));
    QCOMPARE(window->get_canvas(), c3);

    core->remove_task(t2); // a background task: the task before it is shown
    QCOMPARE(shell.wm->active_task_id(), t1);
    QCOMPARE(window->get_canvas(), c1);
    QVERIFY(!shell.wm->taskbar()->item_for(t2));
    shell.wm->show_task(t3);
    core->remove_task(child); // a child hands over to its parent
    QCOMPARE(shell.wm->active_task_id(), t1);
    core->remove_task(t1); // the first top-level task, shown: the window empties
    QCOMPARE(shell.wm->active_task_id(), t1);
    QVERIFY(!window->has_canvas());
    shell.wm->show_task(t1); // gone: ignored
    QVERIFY(!window->has_canvas());
    shell.wm->show_task(t3);
    QCOMPARE(window->get_canvas(), c3);
}

void TstWm::show_task_geometry_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<QSize>("canvas_size");
    QTest::addColumn<QSize>("min_size");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<bool>("turned");
    QTest::addColumn<QSize>("canvas_after");
    QTest::newRow("fixed 800x480 turned, scale 1")
        << QSize(480, 800) << false << QSize(800, 480) << QSize() << QRect(0, 0, 480, 800) << true << QSize(800, 480);
    QTest::newRow("fixed 320x240 upright, scale 1.5")
        << QSize(480, 800) << false << QSize(320, 240) << QSize() << QRect(0, 220, 480, 360) << false
        << QSize(320, 240);
    QTest::newRow("resizable min 900x900 at half size")
        << QSize(450, 800) << true << QSize(100, 100) << QSize(900, 900) << QRect(0, 175, 450, 450) << false
        << QSize(900, 900);
    QTest::newRow("resizable fills the frame")
        << QSize(480, 800) << true << QSize(100, 100) << QSize(200, 200) << QRect(0, 0, 480, 800) << false
        << QSize(480, 800);
}

void TstWm::show_task_geometry() {
    QFETCH(QSize, frame);
    QFETCH(bool, resizable);
    QFETCH(QSize, canvas_size);
    QFETCH(QSize, min_size);
    QFETCH(QRect, bounds);
    QFETCH(bool, turned);
    QFETCH(QSize, canvas_after);
    Shell shell(frame + QSize(0, tuvi::TaskBar::HEIGHT));
    QCOMPARE(shell.wm->desktop()->size(), frame);
    auto* canvas = make_canvas(shell.fixture->root(), canvas_size, resizable);
    if (min_size.isValid())
        canvas->set_min_size(min_size);
    shell.core()->add_task(task_with(canvas));
    auto* window = shell.wm->window();
    QCOMPARE(window->geometry(), bounds);
    QCOMPARE(window->turned(), turned);
    QCOMPARE(canvas->size(), canvas_after);
    // Touching the window's top-left corner on screen reaches the canvas's
    // top-left corner (turned: the top-right corner of the bounds).
    const QPointF corner = turned ? QPointF(bounds.right() + 0.5, bounds.top() + 0.5)
                                  : QPointF(bounds.topLeft()) + QPointF(0.5, 0.5);
    const QPointF mapped = window->map_to_canvas(corner);
    QVERIFY(mapped.x() >= 0 && mapped.y() >= 0 && mapped.x() < 2 && mapped.y() < 2);
}

void TstWm::fullscreen_hides_taskbar() {
    Shell shell({480, 864});
    auto* canvas = make_canvas(shell.fixture->root(), {100, 100});
    QVariantMap p = task_with(canvas);
    p.insert(QStringLiteral("fullscreen"), true);
    const int id = shell.core()->add_task(p);
    QVERIFY(shell.wm->taskbar()->isHidden());
    QCOMPARE(shell.wm->window()->geometry(), QRect(0, 0, 480, 864));
    shell.core()->change_task(id, {{QStringLiteral("fullscreen"), false}});
    QVERIFY(!shell.wm->taskbar()->isHidden());
    QCOMPARE(shell.wm->window()->geometry(), QRect(0, 0, 480, 800));
}

void TstWm::back_requests_data() {
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<int>("go_back"); // -1: none, 0: answers false, 1: answers true
    QTest::newRow("hidden bar, no go_back") << true << -1;
    QTest::newRow("shown bar, no go_back") << false << -1;
    QTest::newRow("go_back handles it") << false << 1;
    QTest::newRow("go_back declines") << false << 0;
}

void TstWm::back_requests() {
    QFETCH(bool, fullscreen);
    QFETCH(int, go_back);
    Shell shell;
    auto* canvas = make_canvas(shell.fixture->root(), {100, 100});
    QVariantMap p = task_with(canvas);
    p.insert(QStringLiteral("fullscreen"), fullscreen);
    int calls = 0;
    if (go_back >= 0)
        p.insert(QStringLiteral("ops"),
                 QVariantMap{{QStringLiteral("go_back"), platform::FuncRef::make([&calls, go_back] {
                                                            ++calls;
                                                            return go_back == 1;
                                                        }).to_variant()}});
    shell.core()->add_task(p);
    QCOMPARE(shell.wm->taskbar()->isHidden(), fullscreen);
    // However often it comes and whatever the task answers, a back request only
    // shows the task bar and asks the task; it never ends the application.
    for (int i = 0; i < 3; ++i) {
        shell.wm->back_request();
        QCOMPARE(shell.quits, 0);
        QVERIFY(!shell.wm->taskbar()->isHidden());
    }
    QCOMPARE(calls, go_back >= 0 ? 3 : 0);
}

void TstWm::back_keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("takes_escape");
    QTest::addColumn<int>("backs");
    QTest::addColumn<int>("canvas_keys");
    QTest::newRow("platform back") << int(Qt::Key_Back) << false << 1 << 0;
    QTest::newRow("escape") << int(Qt::Key_Escape) << false << 1 << 0;
    QTest::newRow("platform back, task takes escape") << int(Qt::Key_Back) << true << 1 << 0;
    QTest::newRow("escape, task takes escape") << int(Qt::Key_Escape) << true << 0 << 2;
    QTest::newRow("other key") << int(Qt::Key_A) << false << 0 << 2;
}

void TstWm::back_keys() {
    QFETCH(int, key);
    QFETCH(bool, takes_escape);
    QFETCH(int, backs);
    QFETCH(int, canvas_keys);
    Shell shell;
    auto* canvas = make_canvas(shell.fixture->root(), {100, 100});
    Recorder keys(QStringLiteral("keys"));
    platform::add_to_group(&keys, tuvi::input_group_name(canvas));
    int calls = 0;
    QVariantMap p = task_with(canvas);
    p.insert(QStringLiteral("ops"),
             QVariantMap{{QStringLiteral("go_back"), platform::FuncRef::make([&calls] {
                                                         ++calls;
                                                         return true;
                                                     }).to_variant()}});
    p.insert(QStringLiteral("takes_escape"),
             platform::FuncRef::make([takes_escape] { return takes_escape; }).to_variant());
    shell.core()->add_task(p);
    QWindow* w = shell.view->windowHandle();
    QVERIFY(w);
    // A back key asks the active task to go back, once per press and release,
    // and is then not also a key of the canvas; Escape is a key where the task takes it.
    QTest::keyClick(w, Qt::Key(key));
    QCOMPARE(calls, backs);
    QCOMPARE(keys.events.size(), canvas_keys);
    if (canvas_keys)
        QCOMPARE(keys.events.first().key, key);
    // Without a task, a back key still ends nothing.
    shell.core()->remove_task(shell.wm->active_task_id());
    QTest::keyClick(w, Qt::Key(key));
    QCOMPARE(shell.quits, 0);
}

void TstWm::close_and_ctrl_q_save_then_quit_data() {
    QTest::addColumn<bool>("ctrl_q");
    QTest::newRow("window close") << false;
    QTest::newRow("ctrl+q") << true;
}

void TstWm::close_and_ctrl_q_save_then_quit() {
    QFETCH(bool, ctrl_q);
    Shell shell;
    QStringList order;
    connect(shell.core(), &tuvi::Tuvi::about_to_quit, this, [&] { order << QStringLiteral("save"); });
    shell.wm->quit = [&] { order << QStringLiteral("quit"); };
    shell.core()->add_task(task_with(make_canvas(shell.fixture->root(), {100, 100})));
    if (ctrl_q)
        QTest::keyClick(shell.view->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    else
        shell.view->close();
    // The modules hear it before the application ends, and the window stays
    // until the event loop ends.
    QCOMPARE(order, QStringList({QStringLiteral("save"), QStringLiteral("quit")}));
    QVERIFY(shell.view->isVisible());
}

void TstWm::ops_button_only_where_it_acts_data() {
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<bool>("shown");
    QTest::newRow("no ops") << QStringList() << false;
    QTest::newRow("kill") << QStringList{QStringLiteral("kill")} << true;
    QTest::newRow("go_back") << QStringList{QStringLiteral("go_back")} << true;
}

void TstWm::ops_button_only_where_it_acts() {
    QFETCH(QStringList, ops);
    QFETCH(bool, shown);
    Shell shell;
    QVariantMap p = task_with(make_canvas(shell.fixture->root(), {100, 100}));
    QVariantMap op_map;
    for (const QString& op : ops)
        op_map.insert(op, platform::FuncRef::make([] { return true; }).to_variant());
    if (!ops.isEmpty())
        p.insert(QStringLiteral("ops"), op_map);
    shell.core()->add_task(p);
    QCOMPARE(shell.wm->taskbar()->ops_button()->isVisibleTo(shell.wm->taskbar()), shown);
}

void TstWm::empty_desktop_paints_only_itself() {
    Shell shell({480, 864});
    const QColor desktop(0x1b, 0x23, 0x2c);
    const QColor mark(0x3a, 0x47, 0x55);
    auto check = [&](const char* when) {
        QWidget* d = shell.wm->desktop();
        const QImage image = d->grab().toImage();
        // The top-left corner, where a window without a canvas lies, is desktop.
        for (const QPoint at : {QPoint(2, 2), QPoint(50, 15), QPoint(98, 28), QPoint(200, 200)})
            QVERIFY2(image.pixelColor(at) == desktop,
                     qPrintable(QStringLiteral("%1: %2 at %3,%4")
                                    .arg(QLatin1String(when), image.pixelColor(at).name())
                                    .arg(at.x())
                                    .arg(at.y())));
        // The name is drawn in the centre.
        int marked = 0;
        for (int y = d->height() / 2 - 20; y < d->height() / 2 + 20; ++y)
            for (int x = d->width() / 2 - 40; x < d->width() / 2 + 40; ++x)
                marked += near_colour(image.pixelColor(x, y), mark, 8);
        QVERIFY2(marked > 20, when);
    };
    check("at start");
    auto* canvas = make_canvas(shell.fixture->root(), {100, 100});
    const int id = shell.core()->add_task(task_with(canvas));
    QVERIFY(shell.wm->window()->has_canvas());
    shell.core()->remove_task(id);
    QVERIFY(!shell.wm->window()->has_canvas());
    check("after the last task");
}

void TstWm::taskbar_names_the_active_task() {
    Shell shell({480, 864});
    auto* core = shell.core();
    auto* bar = shell.wm->taskbar();
    QLabel* title = bar->active_title();
    const QString long_name = QStringLiteral("A task with a name far too long for the task bar");
    const int a = core->add_task(
        task_with(make_canvas(shell.fixture->root(), {100, 100}), QStringLiteral("Logger")));
    QCOMPARE(title->text(), QStringLiteral("Logger"));
    const int b =
        core->add_task(task_with(make_canvas(shell.fixture->root(), {100, 100}), long_name));
    QCOMPARE(bar->active_title_text(), long_name);
    // Cut to its place beside the ops button, with an ellipsis.
    QVERIFY(title->text().endsWith(QChar(0x2026)));
    QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->width());
    QCOMPARE(title->geometry().right() + 1, bar->ops_button()->geometry().left());
    QVERIFY(bar->items_scroller()->geometry().right() < title->geometry().left());
    shell.wm->show_task(a);
    QCOMPARE(title->text(), QStringLiteral("Logger"));
    core->change_task(a, {{QStringLiteral("name"), QStringLiteral("Log")}});
    QCOMPARE(title->text(), QStringLiteral("Log"));
    // The last task gone: no name.
    core->remove_task(b);
    core->remove_task(a);
    QCOMPARE(title->text(), QString());
}

// Six tasks on a 480 px bar: whichever is active is wholly in view, clear of
// the marks that say more items lie beyond an end.
void TstWm::taskbar_keeps_the_active_item_in_view() {
    Shell shell({480, 864});
    auto* core = shell.core();
    auto* bar = shell.wm->taskbar();
    QList<int> ids;
    for (int i = 0; i < 6; ++i)
        ids << core->add_task(task_with(make_canvas(shell.fixture->root(), {100, 100}),
                                        QStringLiteral("Task %1").arg(i)));
    auto* scroller = bar->items_scroller();
    const auto check = [&](int id) {
        const QWidget* item = bar->item_for(id);
        const QRect r(item->mapTo(scroller, QPoint(0, 0)), item->size());
        const int left = bar->overflow_left()->isVisible() ? bar->overflow_left()->width() : 0;
        const int right = scroller->width() -
                          (bar->overflow_right()->isVisible() ? bar->overflow_right()->width() : 0);
        return r.left() >= left && r.right() < right;
    };
    // The last one added is shown; the first ones lie off to the left.
    QCOMPARE(shell.wm->active_task_id(), ids[5]);
    QVERIFY(check(ids[5]));
    QVERIFY(bar->overflow_left()->isVisible());
    QVERIFY(!bar->overflow_right()->isVisible());
    shell.wm->show_task(ids[0]);
    QVERIFY(check(ids[0]));
    QVERIFY(!bar->overflow_left()->isVisible());
    QVERIFY(bar->overflow_right()->isVisible());
    for (int id : {ids[3], ids[1], ids[4], ids[2]}) {
        shell.wm->show_task(id);
        QVERIFY2(check(id), qPrintable(QString::number(ids.indexOf(id))));
    }
    // With room for all, no marks.
    for (int i = 5; i >= 2; --i)
        core->remove_task(ids[i]);
    QVERIFY(!bar->overflow_left()->isVisible());
    QVERIFY(!bar->overflow_right()->isVisible());
}

void TstWm::taskbar_item_shows_pressed_while_down() {
    Shell shell({480, 864});
    auto* core = shell.core();
    auto* bar = shell.wm->taskbar();
    const int a = core->add_task(
        task_with(make_canvas(shell.fixture->root(), {100, 100}), QStringLiteral("a")));
    core->add_task(task_with(make_canvas(shell.fixture->root(), {100, 100}), QStringLiteral("b")));
    QCoreApplication::processEvents();
    tuvi::TaskBarItem* item = bar->item_for(a);
    const QPointF at = QPointF(item->mapTo(shell.view, item->rect().center()));
    auto* root = shell.root();
    root->handle_event(touch(0, at, true));
    QVERIFY(item->button()->isDown());
    QCOMPARE(shell.wm->active_task_id(), a + 1); // not selected before the release
    root->handle_event(touch(0, at, false));
    QVERIFY(!item->button()->isDown());
    QCOMPARE(shell.wm->active_task_id(), a);
    shell.fixture->engine().flush_end_of_frame();

    // A press that turns into a scroll drops the mark and selects nothing.
    const int shown = shell.wm->active_task_id();
    tuvi::TaskBarItem* other = bar->item_for(a + 1);
    const QPointF p = QPointF(other->mapTo(shell.view, other->rect().center()));
    root->handle_event(touch(0, p, true));
    QVERIFY(other->button()->isDown());
    root->handle_event(drag(0, p + QPointF(20, 0)));
    QVERIFY(!other->button()->isDown());
    root->handle_event(touch(0, p + QPointF(20, 0), false));
    QCOMPARE(shell.wm->active_task_id(), shown);
}

void TstWm::dangling_control_is_dropped_after_targets() {
    Shell shell({480, 864});
    auto* core = shell.core();
    auto* c1 = make_canvas(shell.fixture->root(), {480, 800}, false);
    auto* c2 = make_canvas(shell.fixture->root(), {480, 800}, false);
    const int t1 = core->add_task(task_with(c1));
    const int t2 = core->add_task(task_with(c2));
    DropTarget target;
    target.wm = shell.wm;
    platform::add_to_group(&target, tuvi::input_group_name(c1));

    auto* root = shell.root();
    root->handle_event(touch(2, {100, 100}, true));
    QPointer<QWidget> control = new QWidget;
    control->resize(20, 20);
    shell.wm->pick_up_control(control, 2);
    QCOMPARE(shell.wm->get_dangling_control(2), control.data());
    QCOMPARE(control->parentWidget(), shell.wm->dangling_layer());
    QCOMPARE(control->pos(), QPoint(90, 90)); // centred on the touch

    // Over the first task's item the desktop switches to it.
    QCOMPARE(shell.wm->active_task_id(), t2);
    const QPoint over_item = shell.wm->taskbar()->item_for(t1)->mapTo(shell.view, QPoint(10, 10));
    root->handle_event(drag(2, over_item));
    QCOMPARE(shell.wm->active_task_id(), t1);
    root->handle_event(drag(2, {200, 300}));
    QCOMPARE(control->pos(), QPoint(190, 290));
    root->handle_event(touch(2, {200, 300}, false));
    // The target saw the release (after touch events with pressed = false while
    // the touch, begun on another canvas, moved over its canvas) while the
    // control still existed.
    QVERIFY(!target.seen.isEmpty());
    QVERIFY(!target.seen.contains(nullptr));
    QVERIFY(control.isNull());          // and is destroyed right after
    QVERIFY(!shell.wm->get_dangling_control(2));
    QVERIFY(!platform::is_in_group(shell.wm, shell.root()->group_name()));
}

void TstWm::pick_up_without_touch_destroys() {
    Shell shell;
    QPointer<QWidget> control = new QWidget;
    shell.wm->pick_up_control(control, 4);
    QVERIFY(control.isNull());
    shell.wm->pick_up_control(nullptr, 0);
    QVERIFY(!shell.wm->get_dangling_control(0));

    // A second control for the same touch replaces the first.
    shell.root()->handle_event(button(1, {10, 10}, true));
    QPointer<QWidget> first = new QWidget;
    QPointer<QWidget> second = new QWidget;
    shell.wm->pick_up_control(first, 0);
    shell.wm->pick_up_control(second, 0);
    QVERIFY(first.isNull());
    QCOMPARE(shell.wm->get_dangling_control(0), second.data());
}

void TstWm::pick_up_after_mouse_hover_destroys() {
    Shell shell;
    auto* root = shell.root();
    E motion;
    motion.kind = E::MouseMotion;
    motion.position = {10, 10};
    root->handle_event(motion); // index 0 has a position but is not down
    QVERIFY(root->get_screen_touch_pos(0));
    QPointer<QWidget> hovering = new QWidget;
    shell.wm->pick_up_control(hovering, 0);
    QVERIFY(hovering.isNull());
    QVERIFY(!platform::is_in_group(shell.wm, root->group_name()));

    root->handle_event(button(1, {10, 10}, true));
    QPointer<QWidget> held = new QWidget;
    shell.wm->pick_up_control(held, 0);
    QCOMPARE(shell.wm->get_dangling_control(0), held.data());
    root->handle_event(button(1, {12, 12}, false));
    QVERIFY(held.isNull());
}

void TstWm::icon_spins_only_with_speed() {
    Shell shell;
    auto& engine = shell.fixture->engine();
    tuvi::TaskBarIcon icon;
    icon.set_spin_speed(2.0);
    engine.advance(0.5);
    QVERIFY(qAbs(icon.rotation() + 1.0) < 0.05); // clockwise: the rotation decreases
    icon.set_spin_speed(0);
    QCOMPARE(icon.rotation(), 0.0);
    engine.advance(0.5);
    QCOMPARE(icon.rotation(), 0.0);
}

QTEST_MAIN(TstWm)
void TstWm::new_canvas_at_a_dead_ones_address() {
    Shell shell;
    auto* core = shell.core();
    // The second canvas is made in the first one's memory: the task of the dead
    // canvas must not show it.
    alignas(tuvi::Canvas) std::byte storage[sizeof(tuvi::Canvas)];
    auto* dead = new (storage) tuvi::Canvas(shell.fixture->root());
    dead->set_content(new QWidget);
    const int stale = core->add_task(task_with(dead));
    QCOMPARE(shell.wm->window()->get_canvas(), dead);
    dead->~Canvas();
    QVERIFY(!shell.wm->window()->has_canvas());
    auto* fresh = new (storage) tuvi::Canvas(shell.fixture->root());
    fresh->set_content(new QWidget);
    QCOMPARE(static_cast<void*>(fresh), static_cast<void*>(storage));
    shell.wm->show_task(stale);
    QVERIFY(!shell.wm->window()->has_canvas());
    QVERIFY(core->get_task_properties(stale).toMap().value(QStringLiteral("canvas")).value<QObject*>() ==
            nullptr);
    // A task of its own does show it.
    const int own = core->add_task(task_with(fresh));
    QCOMPARE(shell.wm->window()->get_canvas(), fresh);
    core->remove_task(own);
    fresh->~Canvas();
}

#include "tst_wm.moc"
