#include "platform/end.h"
#include "platform/func_ref.h"
#include "tst_canvas_support.h"
#include "tuvi/lib/scroller.h"
#include "tuvi/wm/taskbar.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <functional>

using namespace tuvi_test;
using E = platform::InputEvent;

namespace {

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
  public:
    QMap<QObject*, int> paints;
    void watch(QWidget* w) {
        paints[w] = 0;
        w->installEventFilter(this);
    }
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints[obj];
        return false;
    }
};

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

E key_event(int key, const QString& text, bool pressed) {
    E e;
    e.kind = E::Key;
    e.key = key;
    e.text = text;
    e.pressed = pressed;
    return e;
}

void type_text(tuvi::RootCanvas* root, const QString& text) {
    for (QChar ch : text) {
        const int key = Qt::Key_A + (ch.toUpper().unicode() - 'A');
        root->handle_event(key_event(key, QString(ch), true));
        root->handle_event(key_event(key, QString(ch), false));
    }
}

// A form holding one control in a column.
QWidget* column_of(QWidget* control) {
    auto* form = new QWidget;
    (new QVBoxLayout(form))->addWidget(control);
    return form;
}

// A touch pressed and released at p.
void tap_at(Shell& shell, QPointF p) {
    shell.root()->handle_event(touch(0, p, true));
    shell.root()->handle_event(touch(0, p, false));
}

// A form shown 1:1 as the only task of the shell.
struct Form {
    Form(Shell& shell, QWidget* content, bool resizable = true) {
        canvas = new tuvi::Canvas(shell.fixture->root());
        if (resizable)
            content->resize(shell.wm->desktop()->size());
        canvas->set_content(content);
        canvas->set_resizable(resizable);
        task = shell.core()->add_task(
            {{QStringLiteral("name"), QStringLiteral("form")},
             {QStringLiteral("canvas"), QVariant::fromValue<QObject*>(canvas)}});
        if (content->layout())
            content->layout()->activate();
        window = shell.wm->window();
        view = shell.view;
    }
    QPointF at(QWidget* control, QPoint p) const {
        return control_in_view(window, view, control, p);
    }
    QPointF centre(QWidget* control) const { return at(control, control->rect().center()); }
    tuvi::Canvas* canvas;
    tuvi::CanvasWindow* window;
    QWidget* view;
    int task;
};

// One push button at the top of a form, and where the platform window shows it.
struct PushForm {
    explicit PushForm(Shell& shell) : push(new QPushButton(QStringLiteral("Press"))) {
        auto* form = new QWidget;
        auto* layout = new QVBoxLayout(form);
        layout->addWidget(push);
        layout->addStretch();
        Form f(shell, form);
        settle();
        win = shell.view->windowHandle();
        at = f.centre(push).toPoint();
    }
    QPushButton* push;
    QWindow* win = nullptr;
    QPoint at;
};

} // namespace

class TstCanvasControls : public QObject {
    Q_OBJECT
  private slots:
    void slider_follows_a_dragging_finger();
    void focus_on_press_and_typing_data();
    void focus_on_press_and_typing();
    void line_edit_selects_by_mouse_drag();
    void platform_events_press_once();
    void only_the_left_button_is_input_data();
    void only_the_left_button_is_input();
    void list_in_canvas_taps_once();
    void wheel_reaches_the_list_under_the_pointer_data();
    void wheel_reaches_the_list_under_the_pointer();
    void canvas_deleted_by_its_own_control();
    void content_replaced_by_its_own_control();
    void list_rebuilt_by_its_own_button();
    void unchanged_show_task_redraws_nothing();
    void exposed_part_only_is_rendered();
    void turned_window_draws_clockwise();
};

void TstCanvasControls::slider_follows_a_dragging_finger() {
    Shell shell;
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    layout->addWidget(slider);
    layout->addStretch();
    Form f(shell, form);
    QSignalSpy moved(slider, &QSlider::sliderMoved);
    auto* root = shell.root();
    // The handle sits at the left end at value 0.
    const QPointF start = f.at(slider, QPoint(8, slider->height() / 2));
    root->handle_event(touch(0, start, true));
    QVERIFY(slider->isSliderDown());
    const double travel = slider->width() / 2.0;
    for (int step = 1; step <= 10; ++step)
        root->handle_event(drag(0, start + QPointF(travel * step / 10.0, 0)));
    root->handle_event(touch(0, start + QPointF(travel, 0), false));
    QVERIFY(!slider->isSliderDown());
    QVERIFY2(slider->value() > 35 && slider->value() < 65,
             qPrintable(QString::number(slider->value())));
    QVERIFY(moved.size() >= 5);
}

void TstCanvasControls::focus_on_press_and_typing_data() {
    QTest::addColumn<bool>("by_mouse");
    QTest::newRow("touch") << false;
    QTest::newRow("mouse") << true;
}

void TstCanvasControls::focus_on_press_and_typing() {
    QFETCH(bool, by_mouse);
    Shell shell;
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* edit = new QLineEdit;
    auto* text = new QTextEdit;
    layout->addWidget(edit);
    layout->addWidget(text);
    Form f(shell, form);
    auto* root = shell.root();
    auto tap = [&](QWidget* w) {
        const QPointF p = f.centre(w);
        root->handle_event(by_mouse ? button(1, p, true) : touch(0, p, true));
        root->handle_event(by_mouse ? button(1, p, false) : touch(0, p, false));
    };
    tap(text);
    QVERIFY(text->hasFocus());
    type_text(root, QStringLiteral("hi"));
    tap(edit);
    QVERIFY(edit->hasFocus());
    QVERIFY(!text->hasFocus());
    type_text(root, QStringLiteral("ok"));
    QCOMPARE(text->toPlainText(), QStringLiteral("hi"));
    QCOMPARE(edit->text(), QStringLiteral("ok"));
}

void TstCanvasControls::line_edit_selects_by_mouse_drag() {
    Shell shell;
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* edit = new QLineEdit(QStringLiteral("select me"));
    layout->addWidget(edit);
    layout->addStretch();
    Form f(shell, form);
    auto* root = shell.root();
    const int y = edit->height() / 2;
    root->handle_event(button(1, f.at(edit, QPoint(2, y)), true));
    E motion;
    motion.kind = E::MouseMotion;
    motion.button_mask = 1;
    motion.position = f.at(edit, QPoint(edit->width() - 2, y));
    root->handle_event(motion);
    root->handle_event(button(1, motion.position, false));
    QCOMPARE(edit->selectedText(), QStringLiteral("select me"));
}

void TstCanvasControls::platform_events_press_once() {
    Shell shell;
    PushForm form(shell);
    QSignalSpy clicked(form.push, &QPushButton::clicked);
    QWindow* win = form.win;
    const QPoint p = form.at;
    QTest::mouseClick(win, Qt::LeftButton, {}, p);
    QCOMPARE(clicked.size(), 1);
    // Mouse events that Qt makes from the touch are not counted again.
    QPointingDevice* device = QTest::createTouchDevice();
    QTest::touchEvent(win, device).press(0, p);
    QTest::touchEvent(win, device).release(0, p);
    QCOMPARE(clicked.size(), 2);
    QCOMPARE(shell.root()->touches_down(), 0);
}

void TstCanvasControls::only_the_left_button_is_input_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left") << Qt::LeftButton << 1;
    QTest::newRow("right") << Qt::RightButton << 0;
    QTest::newRow("middle") << Qt::MiddleButton << 0;
    QTest::newRow("back") << Qt::BackButton << 0;
    QTest::newRow("forward") << Qt::ForwardButton << 0;
    QTest::newRow("extra 3") << Qt::ExtraButton3 << 0;
    QTest::newRow("extra 10, no number") << Qt::ExtraButton10 << 0;
}

void TstCanvasControls::only_the_left_button_is_input() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, clicks);
    Shell shell;
    PushForm form(shell);
    QSignalSpy clicked(form.push, &QPushButton::clicked);
    const int seen = shell.root()->last_input_event_id();
    QTest::mousePress(form.win, button, {}, form.at);
    // The root canvas took the press as an event, and counts no touch for it unless it is input.
    QVERIFY(shell.root()->last_input_event_id() > seen);
    QCOMPARE(shell.root()->touches_down(), clicks);
    QTest::mouseRelease(form.win, button, {}, form.at);
    QCOMPARE(clicked.size(), clicks);
    QCOMPARE(shell.root()->touches_down(), 0);
}

void TstCanvasControls::wheel_reaches_the_list_under_the_pointer_data() {
    QTest::addColumn<bool>("scroller");
    QTest::newRow("scroller list") << true;
    QTest::newRow("list widget") << false;
}

void TstCanvasControls::wheel_reaches_the_list_under_the_pointer() {
    QFETCH(bool, scroller);
    Shell shell({480, 864});
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* other = new QListWidget;
    QWidget* list = nullptr;
    QList<QPushButton*> entries;
    std::function<int()> offset; // how far the list has scrolled down
    if (scroller) {
        auto* container = new tuvi::ScrollerContainer;
        auto* items = new QWidget;
        auto* column = new QVBoxLayout(items);
        for (int i = 0; i < 30; ++i) {
            auto* b = new QPushButton(QString::number(i));
            b->setFixedHeight(40);
            column->addWidget(b);
            entries << b;
        }
        items->resize(300, 30 * 46);
        container->set_content(items);
        list = container;
        offset = [items] { return -items->y(); };
    } else {
        auto* widget = new QListWidget;
        for (int i = 0; i < 200; ++i)
            widget->addItem(QString::number(i));
        list = widget;
        offset = [widget] { return widget->verticalScrollBar()->value(); };
    }
    for (int i = 0; i < 200; ++i)
        other->addItem(QString::number(i));
    layout->addWidget(list, 3);
    layout->addWidget(other, 1);
    Form f(shell, form);
    if (auto* container = qobject_cast<tuvi::ScrollerContainer*>(list))
        platform::make_ready(container);
    settle();
    QPushButton probe;
    QSignalSpy clicked(scroller ? entries[1] : &probe, &QPushButton::clicked);

    // Through the platform window, as a mouse wheel arrives.
    QWindow* w = shell.view->windowHandle();
    const QPointF at = f.centre(list);
    auto wheel = [&](int dy) {
        QWheelEvent ev(at, w->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &ev);
        settle();
    };
    wheel(-120); // towards the user: down the list
    QVERIFY2(offset() > 0, qPrintable(QString::number(offset())));
    const int after_one = offset();
    wheel(-120);
    QVERIFY(offset() > after_one);
    wheel(240);
    QCOMPARE(offset(), 0);
    // The wheel scrolled only the list under the pointer and pressed nothing.
    QCOMPARE(other->verticalScrollBar()->value(), 0);
    QCOMPARE(clicked.size(), 0);
}

void TstCanvasControls::list_in_canvas_taps_once() {
    Shell shell;
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* list = new tuvi::ScrollerContainer;
    auto* items = new QWidget;
    auto* column = new QVBoxLayout(items);
    QList<QPushButton*> entries;
    for (int i = 0; i < 20; ++i) {
        auto* b = new QPushButton(QString::number(i));
        b->setFixedHeight(40);
        column->addWidget(b);
        entries << b;
    }
    items->resize(300, 20 * 46);
    list->set_content(items);
    layout->addWidget(list);
    Form f(shell, form);
    platform::make_ready(list);
    column->activate();
    settle();
    QSignalSpy clicked(entries[2], &QPushButton::clicked);
    QSignalSpy started(list, &tuvi::ScrollerContainer::scrolling_started);
    auto* root = shell.root();
    const QPointF p = f.centre(entries[2]);
    root->handle_event(touch(0, p, true));
    root->handle_event(touch(0, p, false));
    QCOMPARE(clicked.size(), 1);
    shell.fixture->engine().flush_end_of_frame();

    // A drag inside the canvas scrolls the list and clicks nothing.
    root->handle_event(touch(0, p, true));
    root->handle_event(drag(0, p - QPointF(0, 30)));
    root->handle_event(touch(0, p - QPointF(0, 30), false));
    QCOMPARE(started.size(), 1);
    QCOMPARE(clicked.size(), 1);
    QVERIFY(items->y() < 0);
}

void TstCanvasControls::canvas_deleted_by_its_own_control() {
    Shell shell;
    auto* close = new QPushButton(QStringLiteral("Close"));
    Form f(shell, column_of(close));
    QPointer<tuvi::Canvas> canvas = f.canvas;
    connect(close, &QPushButton::clicked, canvas, [canvas] { platform::end(canvas); });
    tap_at(shell, f.centre(close));
    // It leaves its window at once and is freed once the event is over.
    QVERIFY(!shell.wm->window()->has_canvas());
    shell.fixture->engine().flush_end_of_frame();
    QVERIFY(canvas.isNull());
    // Its task keeps a stale pointer: showing it again shows nothing.
    shell.view->resize(shell.view->width() + 20, shell.view->height());
    settle();
    shell.wm->show_task(f.task);
    QVERIFY(!shell.wm->window()->has_canvas());
}

void TstCanvasControls::content_replaced_by_its_own_control() {
    Shell shell;
    auto* next = new QPushButton(QStringLiteral("Next"));
    QPointer<QWidget> old_form = column_of(next);
    Form f(shell, old_form);
    auto* edit = new QLineEdit;
    QWidget* second = column_of(edit);
    connect(next, &QPushButton::clicked, f.canvas, [&] { f.canvas->set_content(second); });
    tap_at(shell, f.centre(next));
    QCOMPARE(f.canvas->content(), second);
    shell.fixture->engine().flush_end_of_frame();
    QVERIFY(old_form.isNull());
    // The new content takes input as the old one did.
    second->layout()->activate();
    tap_at(shell, f.centre(edit));
    QVERIFY(edit->hasFocus());
}

// A list whose buttons end and remake the whole list in their own click, as the
// recent and found lists do: the second tap on a fresh button must focus a live
// widget, not the ended one that had the focus.
void TstCanvasControls::list_rebuilt_by_its_own_button() {
    Shell shell;
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    std::function<void()> rebuild = [&] {
        while (QLayoutItem* item = layout->takeAt(0)) {
            platform::end(item->widget());
            delete item;
        }
        for (int i = 0; i < 3; ++i) {
            auto* b = new QPushButton(QString::number(i), form);
            connect(b, &QPushButton::clicked, form, [&] { rebuild(); });
            layout->addWidget(b);
            b->show();
        }
        layout->activate();
    };
    rebuild();
    Form f(shell, form);
    auto button = [&](int i) { return static_cast<QPushButton*>(layout->itemAt(i)->widget()); };
    QPointer<QPushButton> first = button(0);
    const QWidget* stale = first.data();
    tap_at(shell, f.centre(first));
    shell.fixture->engine().flush_end_of_frame();
    QVERIFY(first.isNull());
    // No pointer to the freed button stays behind in the form's focus chain.
    QVERIFY(form->focusWidget() != stale);
    QPushButton* second = button(1);
    tap_at(shell, f.centre(second));
    shell.fixture->engine().flush_end_of_frame();
    QCOMPARE(layout->count(), 3);
    QVERIFY(form->focusWidget() == nullptr || form->isAncestorOf(form->focusWidget()));
}

void TstCanvasControls::unchanged_show_task_redraws_nothing() {
    Shell shell;
    const QVariantMap ops{
        {QStringLiteral("go_back"), platform::FuncRef::make([] { return true; }).to_variant()}};
    auto* canvas = make_canvas(shell.fixture->root(), {100, 100});
    const int id =
        shell.core()->add_task({{QStringLiteral("canvas"), QVariant::fromValue<QObject*>(canvas)},
                                {QStringLiteral("ops"), ops}});
    settle();
    PaintCounter counter;
    counter.watch(shell.wm->window());
    counter.watch(shell.wm->taskbar()->ops_button());
    shell.wm->show_task(id);
    shell.core()->change_task(id, {});
    settle();
    QCOMPARE(counter.paints.value(shell.wm->window()), 0);
    QCOMPARE(counter.paints.value(shell.wm->taskbar()->ops_button()), 0);
}

void TstCanvasControls::exposed_part_only_is_rendered() {
    Shell shell;
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* top = new QPushButton(QStringLiteral("top"));
    auto* bottom = new QPushButton(QStringLiteral("bottom"));
    layout->addWidget(top);
    layout->addStretch();
    layout->addWidget(bottom);
    Form f(shell, form);
    settle();
    PaintCounter counter;
    counter.watch(top);
    counter.watch(bottom);
    // A small part of the window over the top button is exposed again (as when a
    // dangling control moves away from it).
    const QRect over_top(f.at(top, QPoint(2, 2)).toPoint(), QSize(10, 10));
    f.window->repaint(QRect(f.window->mapFrom(shell.view, over_top.topLeft()), over_top.size()));
    QCOMPARE(counter.paints.value(top), 1);
    QCOMPARE(counter.paints.value(bottom), 0);
}

void TstCanvasControls::turned_window_draws_clockwise() {
    Shell shell({480, 800 + tuvi::TaskBar::HEIGHT});
    auto* form = new QWidget;
    auto* marker = new QWidget(form);
    marker->setGeometry(0, 0, 40, 40);
    marker->setStyleSheet(QStringLiteral("background: #ff0000;"));
    form->resize(800, 480);
    Form f(shell, form, false);
    QVERIFY(f.window->turned());
    settle();
    const QImage image = shell.view->grab().toImage();
    // The canvas's top-left corner is at the window's top-right corner on screen.
    const QPoint top_right = f.window->mapTo(shell.view, QPoint(f.window->width() - 20, 20));
    const QPoint top_left = f.window->mapTo(shell.view, QPoint(20, 20));
    QVERIFY2(near_colour(image.pixelColor(top_right), QColor(0xff, 0, 0)),
             qPrintable(image.pixelColor(top_right).name()));
    QVERIFY(!near_colour(image.pixelColor(top_left), QColor(0xff, 0, 0)));
}

QTEST_MAIN(TstCanvasControls)
#include "tst_canvas_controls.moc"
