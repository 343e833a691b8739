#include "tst_canvas_support.h"
#include "tuvi/lib/node_selector.h"
#include "tuvi/lib/scroller.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tuvi_test;
using E = platform::InputEvent;

namespace {

// A 200x200 scroller in the root view holding ten 40-pixel entries.
struct List {
    explicit List(Shell& shell) {
        scroller = new tuvi::ScrollerContainer(shell.view);
        scroller->setGeometry(0, 0, 200, 200);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (int i = 0; i < 10; ++i) {
            auto* b = new QPushButton(QString::number(i));
            b->setFixedHeight(40);
            column->addWidget(b);
            entries << b;
            spies.append(std::make_shared<QSignalSpy>(b, &QPushButton::clicked));
        }
        content->resize(200, 400);
        scroller->set_content(content);
        scroller->show();
        platform::make_ready(scroller);
        column->activate();
        started = std::make_unique<QSignalSpy>(scroller, &tuvi::ScrollerContainer::scrolling_started);
        stopped = std::make_unique<QSignalSpy>(scroller, &tuvi::ScrollerContainer::scrolling_stopped);
    }
    QList<int> clicks() const {
        QList<int> out;
        for (const auto& s : spies)
            out << int(s->size());
        return out;
    }
    QList<int> clicked_only(int i) const {
        QList<int> out(10, 0);
        out[i] = 1;
        return out;
    }
    tuvi::ScrollerContainer* scroller;
    QList<QPushButton*> entries;
    QList<std::shared_ptr<QSignalSpy>> spies;
    std::unique_ptr<QSignalSpy> started, stopped;
};

} // namespace

class TstScroller : public QObject {
    Q_OBJECT
private slots:
    void tap_clicks_entry_once();
    void drag_scrolls_without_click_data();
    void drag_scrolls_without_click();
    void release_outside_gives_no_click();
    void second_finger_is_ignored();
    void scroll_is_clamped();
    void node_selector_browses_router_tree();
    void node_selector_entry_follows_tree_changes();
};

void TstScroller::tap_clicks_entry_once() {
    Shell shell;
    List list(shell);
    auto* root = shell.root();
    // The area catches the mouse for the entries below it.
    QCOMPARE(shell.view->childAt(100, 100), static_cast<QWidget*>(list.scroller->input_area()));
    root->handle_event(touch(0, {100, 100}, true));
    shell.fixture->engine().advance(0.3);
    root->handle_event(drag(0, {103, 104}));
    root->handle_event(touch(0, {103, 104}, false));
    QCOMPARE(list.clicks(), list.clicked_only(2));
    QCOMPARE(list.started->size(), 0);
    QCOMPARE(list.stopped->size(), 1);
    QVERIFY(!list.scroller->input_area()->catches_mouse());
    shell.fixture->engine().flush_end_of_frame();
    QVERIFY(list.scroller->input_area()->catches_mouse());

    // Mouse taps work the same way.
    root->handle_event(button(1, {50, 20}, true));
    root->handle_event(button(1, {50, 20}, false));
    QCOMPARE(list.spies[0]->size(), 1);
}

void TstScroller::drag_scrolls_without_click_data() {
    QTest::addColumn<double>("hold");
    QTest::addColumn<int>("move");
    QTest::newRow("moved 6 pixels") << 0.1 << 6;
    QTest::newRow("held half a second") << 0.5 << 0;
}

void TstScroller::drag_scrolls_without_click() {
    QFETCH(double, hold);
    QFETCH(int, move);
    Shell shell;
    List list(shell);
    auto* root = shell.root();
    root->handle_event(touch(0, {100, 150}, true));
    shell.fixture->engine().advance(hold);
    root->handle_event(drag(0, {100, 147}));
    QCOMPARE(list.started->size(), move ? 0 : 1);
    // Movement below the threshold is not scrolled; the event that crosses it
    // scrolls by its own step, and from there on the list follows the finger.
    QCOMPARE(list.scroller->content()->y(), move ? 0 : -3);
    if (move) {
        root->handle_event(drag(0, {100, 150.0 - move}));
        QCOMPARE(list.started->size(), 1);
        QCOMPARE(list.scroller->content()->y(), -3);
    }
    root->handle_event(drag(0, {100, 120}));
    QCOMPARE(list.scroller->content()->y(), move ? -27 : -30);
    root->handle_event(touch(0, {100, 120}, false));
    QCOMPARE(list.clicks(), QList<int>(10, 0));
    QCOMPARE(list.stopped->size(), 1);
    QCOMPARE(list.scroller->input_area()->state(), tuvi::ScrollerInputArea::STATE_INACTIVE);
}

void TstScroller::release_outside_gives_no_click() {
    Shell shell;
    List list(shell);
    shell.root()->handle_event(touch(0, {198, 100}, true));
    shell.root()->handle_event(touch(0, {202, 100}, false));
    QCOMPARE(list.clicks(), QList<int>(10, 0));
    QCOMPARE(list.stopped->size(), 1);
}

void TstScroller::second_finger_is_ignored() {
    Shell shell;
    List list(shell);
    auto* root = shell.root();
    root->handle_event(touch(0, {100, 20}, true));
    root->handle_event(touch(1, {100, 180}, true));
    root->handle_event(drag(1, {100, 100}));
    root->handle_event(touch(1, {100, 100}, false));
    QCOMPARE(list.clicks(), QList<int>(10, 0));
    QCOMPARE(list.started->size(), 0);
    QCOMPARE(list.scroller->content()->y(), 0);
    root->handle_event(touch(0, {100, 20}, false));
    QCOMPARE(list.clicks(), list.clicked_only(0));
}

void TstScroller::scroll_is_clamped() {
    Shell shell;
    List list(shell);
    list.scroller->scroll({-50, -1000});
    QCOMPARE(list.scroller->content()->pos(), QPoint(0, -200)); // last entry at the bottom edge
    list.scroller->scroll({0, 70});
    QCOMPARE(list.scroller->content()->pos(), QPoint(0, -130));
    list.scroller->scroll({0, 1000});
    QCOMPARE(list.scroller->content()->pos(), QPoint(0, 0));

    auto* short_list = new tuvi::ScrollerContainer(shell.view);
    short_list->resize(200, 200);
    auto* content = new QWidget;
    content->resize(100, 80);
    short_list->set_content(content);
    short_list->scroll({-30, -30});
    QCOMPARE(content->pos(), QPoint(0, 0));
}

void TstScroller::node_selector_browses_router_tree() {
    Shell shell;
    auto* router = shell.fixture->router();
    auto* port_b = router->add_output_port(QStringLiteral("dev/b"));
    router->add_output_port(QStringLiteral("dev/a/x"));
    QVERIFY(port_b);
    tuvi::NodeSelector selector;
    selector.set_root(router->output_root());
    selector.resize(400, 400);
    platform::make_ready(&selector);
    QSignalSpy selected(&selector, &tuvi::NodeSelector::node_selected);
    QSignalSpy canceled(&selector, &tuvi::NodeSelector::canceled);
    auto& engine = shell.fixture->engine();
    engine.flush_end_of_frame();

    auto entries = [&] {
        QStringList out;
        for (auto* item : selector.entry_items()->findChildren<tuvi::NodeItem*>())
            out << item->get_text();
        return out;
    };
    auto entry = [&](const QString& text) -> tuvi::NodeItem* {
        for (auto* item : selector.entry_items()->findChildren<tuvi::NodeItem*>())
            if (item->get_text() == text)
                return item;
        return nullptr;
    };
    auto path_buttons = [&] {
        QList<QPushButton*> out;
        auto* layout = selector.path_items()->layout();
        for (int i = 0; i < layout->count(); ++i)
            out << qobject_cast<QPushButton*>(layout->itemAt(i)->widget());
        return out;
    };
    const QString root_name = router->output_root()->objectName();

    QCOMPARE(entries(), QStringList{QStringLiteral("dev >")});
    entry(QStringLiteral("dev >"))->click();
    engine.flush_end_of_frame();
    QCOMPARE(entries(), (QStringList{QStringLiteral("b"), QStringLiteral("a >")}));
    QCOMPARE(path_buttons().size(), 2);
    QCOMPARE(path_buttons()[0]->text(), root_name);
    QCOMPARE(path_buttons()[1]->text(), QStringLiteral("dev"));
    QCOMPARE(entry(QStringLiteral("b"))->minimumSize(), QSize(200, 48));

    entry(QStringLiteral("a >"))->click();
    engine.flush_end_of_frame();
    QCOMPARE(entries(), QStringList{QStringLiteral("x")});
    QCOMPARE(path_buttons().size(), 3);
    path_buttons()[1]->click(); // back to "dev"
    engine.flush_end_of_frame();
    QCOMPARE(selector.current_object()->objectName(), QStringLiteral("dev"));
    entry(QStringLiteral("b"))->click();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected[0][0].value<QObject*>(), static_cast<QObject*>(port_b));
    path_buttons()[0]->click();
    engine.flush_end_of_frame();
    QCOMPARE(selector.current_object(), router->output_root());

    // Nothing outside the root is accepted.
    QVERIFY(!selector.go_to(shell.core()));
    selector.findChild<QPushButton*>(QStringLiteral("cancel_button"))->click();
    QCOMPARE(canceled.size(), 1);
}

void TstScroller::node_selector_entry_follows_tree_changes() {
    Shell shell;
    QObject root;
    root.setObjectName(QStringLiteral("top"));
    auto* a = new QObject(&root);
    a->setObjectName(QStringLiteral("a"));
    auto* b = new QObject(&root);
    b->setObjectName(QStringLiteral("b"));
    auto* c = new QObject(b);
    c->setObjectName(QStringLiteral("c"));
    tuvi::NodeSelector selector;
    selector.set_root(&root);
    selector.resize(400, 400);
    platform::make_ready(&selector);
    QSignalSpy selected(&selector, &tuvi::NodeSelector::node_selected);
    auto& engine = shell.fixture->engine();
    engine.flush_end_of_frame();
    auto entry = [&](const QString& text) -> tuvi::NodeItem* {
        for (auto* item : selector.entry_items()->findChildren<tuvi::NodeItem*>())
            if (item->get_text() == text)
                return item;
        return nullptr;
    };
    QVERIFY(entry(QStringLiteral("a")) && entry(QStringLiteral("b >")));
    // The tree changes after the lists were built; entries act on the tree as it is.
    delete c;
    new QObject(a);
    entry(QStringLiteral("b >"))->click(); // b is a leaf now
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected[0][0].value<QObject*>(), b);
    entry(QStringLiteral("a"))->click(); // a has a child now
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selector.current_object(), a);
}

QTEST_MAIN(TstScroller)
#include "tst_scroller.moc"
