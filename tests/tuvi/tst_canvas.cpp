#include "tst_canvas_support.h"
#include "tuvi/lib/canvas_window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tuvi_test;
using E = platform::InputEvent;

class WidgetRecorder : public QWidget, public tuvi::CanvasInputReceiver {
public:
    using QWidget::QWidget;
    std::function<void()> on_event;
    void _canvas_input(const platform::InputEvent&) override { on_event(); }
};

class TstCanvas : public QObject {
    Q_OBJECT
private slots:
    void dispatch_reverse_tree_order();
    void frame_rate_follows_touches();
    void window_maps_positions_data();
    void window_maps_positions();
    void touch_outside_window_never_goes_down();
    void mouse_emulation_and_group_events_data();
    void mouse_emulation_and_group_events();
    void display_and_conceal_are_counted();
    void nested_canvas_follows_outer();
    void resize_data();
    void resize();
    void controls_work_by_touch_and_keys();
};

void TstCanvas::dispatch_reverse_tree_order() {
    Shell shell;
    QStringList order;
    auto* parent = new Recorder(QStringLiteral("a"), shell.fixture->root());
    auto* child = new Recorder(QStringLiteral("b"), parent);
    auto* widget = new WidgetRecorder(shell.view);
    parent->on_event = [&](const E&) { order << QStringLiteral("a"); };
    child->on_event = [&](const E&) { order << QStringLiteral("b"); };
    widget->on_event = [&] { order << QStringLiteral("view_widget"); };
    // The widget joins first: join order must not matter.
    tuvi::enable_canvas_input(widget);
    tuvi::enable_canvas_input(parent);
    tuvi::enable_canvas_input(child);

    shell.root()->handle_event(touch(0, {10, 10}, true));
    // Widgets of the root view sit below the window manager, which sits below
    // "root/tuvi"; "root/a" comes after "root/tuvi" in child order.
    QCOMPARE(order, (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("view_widget")}));

    order.clear();
    shell.root()->handle_event(button(2, {10, 10}, true));
    platform::InputEvent wheel = button(4, {10, 10}, true);
    shell.root()->handle_event(wheel);
    QVERIFY(order.isEmpty());
    QCOMPARE(shell.root()->last_input_event_id(), wheel.id);
}

void TstCanvas::frame_rate_follows_touches() {
    Shell shell;
    auto& engine = shell.fixture->engine();
    auto* root = shell.root();
    QCOMPARE(engine.target_fps(), 30);
    root->handle_event(touch(0, {5, 5}, true));
    root->handle_event(touch(1, {50, 50}, true));
    QCOMPARE(engine.target_fps(), 120);
    root->handle_event(drag(1, {60, 55}));
    QCOMPARE(root->get_screen_touch_pos(1), std::optional<QPointF>(QPointF(60, 55)));
    root->handle_event(touch(0, {5, 5}, false));
    QCOMPARE(engine.target_fps(), 120);
    QVERIFY(!root->get_screen_touch_pos(0));
    root->handle_event(touch(1, {60, 55}, false));
    QCOMPARE(engine.target_fps(), 30);
    QCOMPARE(root->touches_down(), 0);

    // Application-made events are dispatched but not tracked.
    Recorder rec(QStringLiteral("rec"), shell.fixture->root());
    tuvi::enable_canvas_input(&rec);
    root->handle_event(touch(2, {7, 7}, true, -1));
    QCOMPARE(rec.events.size(), 1);
    QCOMPARE(engine.target_fps(), 30);
    QVERIFY(!root->get_screen_touch_pos(2));

    // The left mouse button counts like a finger; motion only records the position.
    E motion;
    motion.kind = E::MouseMotion;
    motion.position = {3, 4};
    root->handle_event(motion);
    QCOMPARE(root->get_screen_touch_pos(0), std::optional<QPointF>(QPointF(3, 4)));
    QCOMPARE(engine.target_fps(), 30);
    root->handle_event(button(1, {3, 4}, true));
    QCOMPARE(engine.target_fps(), 120);
    root->handle_event(button(1, {3, 4}, false));
    QCOMPARE(engine.target_fps(), 30);
}

void TstCanvas::window_maps_positions_data() {
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<bool>("turned");
    QTest::addColumn<QRectF>("region");
    QTest::addColumn<QPointF>("touch");
    QTest::addColumn<QPointF>("expected");
    // 200x100 window, region (100,50) 400x200: the centre maps to (300,150).
    QTest::newRow("region centre") << QPointF(20, 30) << QSizeF(200, 100) << false
                                   << QRectF(100, 50, 400, 200) << QPointF(120, 80) << QPointF(300, 150);
    QTest::newRow("whole canvas") << QPointF(0, 0) << QSizeF(200, 100) << false << QRectF()
                                  << QPointF(50, 25) << QPointF(100, 50);
    // Turned clockwise: the bounding box is (0,0) 100x200; its top-right corner
    // is the canvas's top-left corner.
    QTest::newRow("turned near top-right") << QPointF(100, 0) << QSizeF(200, 100) << true << QRectF()
                                           << QPointF(99, 1) << QPointF(2, 2);
    QTest::newRow("turned bottom-left") << QPointF(100, 0) << QSizeF(200, 100) << true << QRectF()
                                        << QPointF(1, 199) << QPointF(398, 198);
}

void TstCanvas::window_maps_positions() {
    QFETCH(QPointF, origin);
    QFETCH(QSizeF, size);
    QFETCH(bool, turned);
    QFETCH(QRectF, region);
    QFETCH(QPointF, touch);
    QFETCH(QPointF, expected);
    Shell shell;
    auto* canvas = make_canvas(shell.fixture->root(), {400, 200});
    auto* window = new tuvi::CanvasWindow(shell.view);
    window->set_frame(origin, size, turned);
    window->show();
    window->show_canvas(canvas, region.isNull() ? std::nullopt : std::optional<QRectF>(region));
    if (turned)
        QCOMPARE(window->geometry(), QRect(0, 0, 100, 200));
    shell.root()->handle_event(tuvi_test::touch(0, touch, true));
    QVERIFY(canvas->get_input_down(0));
    const QPointF got = canvas->get_input_fpos(0);
    QVERIFY2(qAbs(got.x() - expected.x()) < 1e-6 && qAbs(got.y() - expected.y()) < 1e-6,
             qPrintable(QStringLiteral("%1,%2").arg(got.x()).arg(got.y())));
}

void TstCanvas::touch_outside_window_never_goes_down() {
    Shell shell;
    auto* canvas = make_canvas(shell.fixture->root(), {200, 100});
    auto* window = new tuvi::CanvasWindow(shell.view);
    window->set_frame({0, 0}, {200, 100}, false);
    window->show();
    window->show_canvas(canvas);
    Recorder rec(QStringLiteral("rec"));
    platform::add_to_group(&rec, tuvi::input_group_name(canvas));
    auto* root = shell.root();

    root->handle_event(touch(1, {300, 300}, true));
    root->handle_event(drag(1, {250, 50}));
    root->handle_event(drag(1, {50, 50}));
    root->handle_event(touch(1, {50, 50}, false));
    QCOMPARE(rec.events.size(), 4);
    for (const E& e : rec.events) {
        QCOMPARE(e.kind, E::ScreenTouch);
        QVERIFY(!e.pressed);
    }
    QVERIFY(!canvas->get_input_down(1));

    rec.events.clear();
    root->handle_event(touch(1, {150, 50}, true));
    root->handle_event(drag(1, {260, 150}));
    QCOMPARE(rec.events.size(), 2);
    QCOMPARE(rec.events[1].kind, E::ScreenDrag);
    QCOMPARE(rec.events[1].position, QPointF(260, 150));
    QCOMPARE(rec.events[1].relative, QPointF(110, 100));
    QVERIFY(canvas->get_input_down(1));
}

void TstCanvas::mouse_emulation_and_group_events_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("gui");
    QTest::addColumn<QStringList>("group");
    const QStringList group{QStringLiteral("screen_touch+"), QStringLiteral("screen_drag"),
                            QStringLiteral("screen_touch-"), QStringLiteral("screen_touch-")};
    QTest::newRow("input 0") << 0
                             << QStringList{QStringLiteral("mouse_button+"), QStringLiteral("mouse_motion"),
                                            QStringLiteral("mouse_button-")}
                             << group;
    QTest::newRow("input 3") << 3 << QStringList{} << group;
    QTest::newRow("input 8") << 8 << QStringList{} << QStringList{};
}

void TstCanvas::mouse_emulation_and_group_events() {
    QFETCH(int, index);
    QFETCH(QStringList, gui);
    QFETCH(QStringList, group);
    CoreFixture f;
    auto* canvas = make_canvas(f.root(), {100, 100});
    Recorder rec(QStringLiteral("rec"));
    platform::add_to_group(&rec, tuvi::input_group_name(canvas));
    QStringList gui_seen;
    QList<int> ids;
    connect(canvas, &tuvi::Canvas::gui_input, [&](const E& e) {
        gui_seen << e.kind_name() + (e.kind == E::MouseButton ? (e.pressed ? QStringLiteral("+") : QStringLiteral("-")) : QString());
        QCOMPARE(e.button_mask, 1);
        ids << e.id;
    });
    canvas->update_input(index, QPointF(10, 10), true);
    canvas->update_input(index, QPointF(14, 13), std::nullopt);
    canvas->update_input(index, std::nullopt, false);
    canvas->update_input(index, std::nullopt, false); // changes nothing, still one group event
    QStringList group_seen;
    for (const E& e : rec.events) {
        group_seen << e.kind_name() +
                          (e.kind == E::ScreenTouch ? (e.pressed ? QStringLiteral("+") : QStringLiteral("-")) : QString());
        QCOMPARE(e.index, index);
        ids << e.id;
    }
    QCOMPARE(gui_seen, gui);
    QCOMPARE(group_seen, group);
    if (!group.isEmpty()) {
        QCOMPARE(rec.events[1].relative, QPointF(4, 3));
        QCOMPARE(rec.events[2].position, QPointF(14, 13));
    }
    std::sort(ids.begin(), ids.end());
    QVERIFY(std::adjacent_find(ids.begin(), ids.end()) == ids.end()); // every event has its own id
    if (!ids.isEmpty())
        QCOMPARE(ids.first(), 1);
}

void TstCanvas::display_and_conceal_are_counted() {
    Shell shell;
    auto* canvas = make_canvas(shell.fixture->root(), {100, 100});
    QSignalSpy display(canvas, &tuvi::Canvas::display);
    QSignalSpy conceal(canvas, &tuvi::Canvas::conceal);
    QVERIFY(!canvas->is_displayed());
    QVERIFY(canvas->content()->isHidden());

    // A window outside every view does not display anything.
    tuvi::CanvasWindow loose;
    loose.show_canvas(canvas);
    QCOMPARE(display.size(), 0);

    auto* w1 = new tuvi::CanvasWindow(shell.view);
    auto* w2 = new tuvi::CanvasWindow(shell.view);
    w1->show_canvas(canvas);
    QCOMPARE(display.size(), 1);
    QVERIFY(!canvas->content()->isHidden());
    w2->show_canvas(canvas);
    w1->show_canvas(canvas); // same canvas and region: nothing
    QCOMPARE(display.size(), 1);
    w1->show_canvas(nullptr);
    QCOMPARE(conceal.size(), 0);
    delete w2; // a window that goes stops showing its canvas
    QCOMPARE(conceal.size(), 1);
    QVERIFY(canvas->content()->isHidden());
    QCOMPARE(display.size(), 1);
}

void TstCanvas::nested_canvas_follows_outer() {
    Shell shell;
    auto* outer = make_canvas(shell.fixture->root(), {300, 300});
    auto* inner = make_canvas(shell.fixture->root(), {100, 100});
    auto* inner_window = new tuvi::CanvasWindow(outer->content());
    QSignalSpy inner_display(inner, &tuvi::Canvas::display);
    QSignalSpy inner_conceal(inner, &tuvi::Canvas::conceal);
    inner_window->show_canvas(inner);
    QCOMPARE(inner_display.size(), 0); // the outer canvas is not shown yet

    auto* window = new tuvi::CanvasWindow(shell.view);
    window->show_canvas(outer);
    QCOMPARE(inner_display.size(), 1);
    QVERIFY(inner->is_displayed());
    window->show_canvas(nullptr);
    QCOMPARE(inner_conceal.size(), 1);
}

void TstCanvas::resize_data() {
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("raised to minimum") << true << QSize(50, 300) << QSize(100, 300);
    QTest::newRow("plain") << true << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("fixed") << false << QSize(50, 300) << QSize(200, 150);
}

void TstCanvas::resize() {
    QFETCH(bool, resizable);
    QFETCH(QSize, request);
    QFETCH(QSize, expected);
    CoreFixture f;
    auto* canvas = make_canvas(f.root(), {200, 150}, resizable);
    canvas->set_min_size({100, 100});
    canvas->resize(request);
    QCOMPARE(canvas->size(), expected);
    QCOMPARE(canvas->content()->size(), expected);
    QCOMPARE(canvas->sceneRect(), QRectF(QPointF(0, 0), QSizeF(expected)));
}

void TstCanvas::controls_work_by_touch_and_keys() {
    Shell shell;
    auto* canvas = new tuvi::Canvas(shell.fixture->root());
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* push = new QPushButton(QStringLiteral("Press"));
    auto* edit = new QLineEdit;
    layout->addWidget(push);
    layout->addWidget(edit);
    form->resize(200, 100);
    canvas->set_content(form);
    canvas->set_resizable(false);
    auto* window = new tuvi::CanvasWindow(shell.view);
    // Shown at half size: screen positions are scaled by 2 into the canvas.
    window->set_frame({0, 0}, {100, 50}, false);
    window->show();
    window->show_canvas(canvas);
    form->layout()->activate();
    QSignalSpy clicked(push, &QPushButton::clicked);
    auto screen = [](QWidget* w) { return QPointF(w->geometry().center()) / 2.0; };

    auto* root = shell.root();
    root->handle_event(touch(0, screen(push), true));
    QVERIFY(push->isDown());
    root->handle_event(touch(0, screen(push), false));
    QCOMPARE(clicked.size(), 1);

    root->handle_event(button(1, screen(edit), true));
    root->handle_event(button(1, screen(edit), false));
    QVERIFY(edit->hasFocus());
    for (const QString& ch : {QStringLiteral("o"), QStringLiteral("k")}) {
        E key;
        key.kind = E::Key;
        key.key = ch == QLatin1String("o") ? Qt::Key_O : Qt::Key_K;
        key.text = ch;
        key.pressed = true;
        root->handle_event(key);
        key.pressed = false;
        root->handle_event(key);
    }
    QCOMPARE(edit->text(), QStringLiteral("ok"));
}

QTEST_MAIN(TstCanvas)
#include "tst_canvas.moc"
