#include "platform/end.h"
#include "platform/engine.h"
#include "platform/func_ref.h"
#include "platform/groups.h"
#include "platform/info_file.h"
#include "platform/input_event.h"
#include "platform/lifetime.h"
#include "platform/meta.h"
#include "platform/node.h"
#include "platform/scene_registry.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using platform::Engine;
using platform::Timer;

namespace {

// Records the order in which objects became ready.
class ReadyProbe : public QObject, public platform::Node {
public:
    ReadyProbe(const QString& name, QStringList* log, QObject* parent = nullptr)
        : QObject(parent), mLog(log) {
        setObjectName(name);
    }
    void ready() override { mLog->append(objectName()); }

private:
    QStringList* mLog;
};

QObject* named(const QString& name, QObject* parent) {
    auto* o = new QObject(parent);
    o->setObjectName(name);
    return o;
}

QStringList names(const QList<QObject*>& objs) {
    QStringList out;
    for (QObject* o : objs)
        out << o->objectName();
    return out;
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void button_numbers_data();
    void button_numbers();
    void frames_and_fixed_step_data();
    void frames_and_fixed_step();
    void fixed_step_across_fps_change();
    void defer_runs_at_end_of_frame();
    void free_later_after_deferred_calls();
    void free_later_skips_gone_objects();
    void end_detaches_now_and_frees_later();
    void end_with_owner_hears_once_and_stays();
    void free_later_of_plain_objects();
    void timer_one_shot();
    void timer_repeating_data();
    void timer_repeating();
    void timer_stop_restart_and_self_delete();
    void groups_tree_order();
    void groups_members_leave();
    void meta_values();
    void make_ready_and_paths();
    void info_file_parse_data();
    void info_file_parse();
    void info_file_load_errors();
    void info_file_noise();
    void scene_registry();
    void func_ref();
    void lifetime_watch();
};

void TestPlatform::button_numbers_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("number");
    QTest::newRow("left") << Qt::LeftButton << 1;
    QTest::newRow("right") << Qt::RightButton << 2;
    QTest::newRow("middle") << Qt::MiddleButton << 3;
    QTest::newRow("back") << Qt::BackButton << 8;
    QTest::newRow("forward") << Qt::ForwardButton << 9;
    QTest::newRow("extra 3") << Qt::ExtraButton3 << 10;
    QTest::newRow("extra 6") << Qt::ExtraButton6 << 13;
    QTest::newRow("extra 9") << Qt::ExtraButton9 << 16;
    QTest::newRow("extra 10") << Qt::ExtraButton10 << 0;
    QTest::newRow("extra 24") << Qt::ExtraButton24 << 0;
    QTest::newRow("none") << Qt::NoButton << 0;
}

void TestPlatform::button_numbers() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, number);
    QCOMPARE(platform::button_number(button), number);
}

void TestPlatform::frames_and_fixed_step_data() {
    QTest::addColumn<int>("fps");
    QTest::addColumn<double>("seconds");
    QTest::newRow("30 fps") << 30 << 1.0;
    QTest::newRow("60 fps") << 60 << 2.0;
    QTest::newRow("120 fps") << 120 << 1.0;
    QTest::newRow("144 fps") << 144 << 3.0;
    QTest::newRow("20 fps") << 20 << 1.5;
}

void TestPlatform::frames_and_fixed_step() {
    QFETCH(int, fps);
    QFETCH(double, seconds);
    Engine engine(Engine::ClockKind::Test);
    engine.set_target_fps(fps);
    QList<double> frames;
    QList<double> steps;
    connect(&engine, &Engine::frame, [&](double d) { frames << d; });
    connect(&engine, &Engine::fixed_step, [&](double d) { steps << d; });

    engine.advance(seconds);

    QCOMPARE(frames.size(), qRound(fps * seconds));
    for (double d : std::as_const(frames))
        QVERIFY(std::abs(d - 1.0 / fps) < 1e-9);
    QCOMPARE(steps.size(), qRound(60 * seconds));
    for (double d : std::as_const(steps))
        QCOMPARE(d, Engine::FIXED_STEP);
    QVERIFY(std::abs(engine.now() - seconds) < 1e-9);
    QCOMPARE(engine.frame_count(), quint64(frames.size()));
}

void TestPlatform::fixed_step_across_fps_change() {
    Engine engine(Engine::ClockKind::Test);
    QCOMPARE(engine.target_fps(), 30);
    QSignalSpy fps_changed(&engine, &Engine::target_fps_changed);
    int steps = 0;
    connect(&engine, &Engine::fixed_step, [&] { ++steps; });
    engine.advance(0.5);
    engine.set_target_fps(120);
    engine.set_target_fps(120);
    engine.advance(0.5);
    engine.set_target_fps(30);
    for (int i = 0; i < 15; ++i)
        engine.step_frame();
    QCOMPARE(steps, 90);
    QCOMPARE(fps_changed.size(), 2);
    QCOMPARE(fps_changed.at(0).at(0).toInt(), 120);
    // Nothing runs between frames on the test clock.
    engine.advance(0.01);
    QCOMPARE(steps, 90);
}

void TestPlatform::defer_runs_at_end_of_frame() {
    Engine engine(Engine::ClockKind::Test);
    QStringList order;
    engine.defer([&] { order << QStringLiteral("outside"); });
    QVERIFY(order.isEmpty());
    connect(&engine, &Engine::frame, [&] {
        if (engine.frame_count() != 1)
            return;
        QVERIFY(engine.in_frame());
        order << QStringLiteral("frame");
        engine.defer([&] {
            order << QStringLiteral("in frame");
            // Work queued by a deferred call runs in the same flush.
            engine.defer([&] { order << QStringLiteral("nested"); });
        });
    });
    engine.step_frame();
    QCOMPARE(order, (QStringList{QStringLiteral("frame"), QStringLiteral("outside"),
                                 QStringLiteral("in frame"), QStringLiteral("nested")}));
    QVERIFY(!engine.in_frame());
    engine.step_frame();
    QCOMPARE(order.size(), 4);

    // A call that always re-queues itself cannot hang the flush.
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        engine.defer(again);
    };
    engine.defer(again);
    engine.step_frame();
    QVERIFY(runs > 0);
    const int after_first = runs;
    engine.step_frame();
    QVERIFY(runs > after_first);
    engine.defer({}); // an empty call is skipped
    engine.flush_end_of_frame();
}

void TestPlatform::free_later_after_deferred_calls() {
    Engine engine(Engine::ClockKind::Test);
    auto* obj = named(QStringLiteral("doomed"), nullptr);
    QPointer<QObject> guard(obj);
    QString seen;
    engine.free_later(obj);
    // A call deferred after free_later still finds the object alive.
    engine.defer([&] { seen = guard ? guard->objectName() : QStringLiteral("gone"); });
    connect(&engine, &Engine::frame, [&] { QVERIFY(guard); });
    engine.step_frame();
    QCOMPARE(seen, QStringLiteral("doomed"));
    QVERIFY(guard.isNull());

    // flush_end_of_frame empties the queue outside a frame.
    auto* other = named(QStringLiteral("other"), nullptr);
    QPointer<QObject> other_guard(other);
    engine.free_later(other);
    engine.free_later(nullptr);
    QVERIFY(other_guard);
    engine.flush_end_of_frame();
    QVERIFY(other_guard.isNull());
}

void TestPlatform::free_later_skips_gone_objects() {
    Engine engine(Engine::ClockKind::Test);
    auto* parent = named(QStringLiteral("parent"), nullptr);
    auto* child = named(QStringLiteral("child"), parent);
    auto* early = named(QStringLiteral("early"), nullptr);
    QPointer<QObject> child_guard(child);
    engine.free_later(child);
    engine.free_later(parent);
    engine.free_later(parent);
    engine.free_later(early);
    delete early; // gone before the end of the frame
    engine.step_frame();
    QVERIFY(child_guard.isNull());
    // Reaching here without a double delete is the check (ASan reports otherwise).
}

namespace {
// Records what it sees when it is ended.
class EndingNode : public QObject, public platform::Node {
public:
    using QObject::QObject;
    int endings = 0;
    QObject* parent_when_ending = nullptr;
    bool ended_when_ending = false;
    void ending() override {
        ++endings;
        parent_when_ending = parent();
        ended_when_ending = platform::is_ended(this);
    }
};
} // namespace

void TestPlatform::end_detaches_now_and_frees_later() {
    Engine engine(Engine::ClockKind::Test);
    QObject holder;
    auto* node = new EndingNode(&holder);
    QPointer<QObject> guard(node);
    QVERIFY(!platform::is_ended(node));
    platform::end(node);
    // Heard while still in place, then out of the tree at once, alive until the frame ends.
    QCOMPARE(node->endings, 1);
    QCOMPARE(node->parent_when_ending, &holder);
    QVERIFY(node->ended_when_ending);
    QVERIFY(holder.children().isEmpty());
    QVERIFY(guard && platform::is_ended(node));
    platform::end(node); // twice: heard once, freed once
    QCOMPARE(node->endings, 1);
    platform::end(nullptr);
    engine.step_frame();
    QVERIFY(guard.isNull());

    // Ended inside one of its own signals, it is still there when the signal returns.
    auto* timer = new Timer(0.1, true, &holder);
    QPointer<Timer> timer_guard(timer);
    bool alive_after_own_signal = false;
    connect(timer, &Timer::timeout, timer, [&] {
        platform::end(timer);
        alive_after_own_signal = !timer_guard.isNull();
    });
    timer->start();
    engine.advance(0.2);
    QVERIFY(alive_after_own_signal);
    QVERIFY(timer_guard.isNull());
}

void TestPlatform::end_with_owner_hears_once_and_stays() {
    Engine engine(Engine::ClockKind::Test);
    auto* owner = new QObject;
    QPointer<QObject> owner_guard(owner);
    auto* part = new EndingNode(owner);
    QPointer<QObject> guard(part);
    platform::end_with_owner(part);
    // Heard and marked, still in its owner's tree.
    QCOMPARE(part->endings, 1);
    QVERIFY(part->ended_when_ending);
    QVERIFY(platform::is_ended(part));
    QCOMPARE(part->parent(), owner);
    platform::end_with_owner(part);
    QCOMPARE(part->endings, 1);
    engine.flush_end_of_frame();
    QVERIFY(guard); // nothing frees it but its owner

    // A later end() still takes it out and frees it, without a second ending().
    platform::end(part);
    QCOMPARE(part->endings, 1);
    QVERIFY(owner->children().isEmpty());
    engine.flush_end_of_frame();
    QVERIFY(guard.isNull());

    // A part of an ended owner goes with it.
    auto* second = new EndingNode(owner);
    QPointer<QObject> second_guard(second);
    platform::end_with_owner(second);
    platform::end(owner);
    QCOMPARE(second->endings, 1);
    engine.flush_end_of_frame();
    QVERIFY(owner_guard.isNull() && second_guard.isNull());
    platform::end_with_owner(nullptr);
}

void TestPlatform::free_later_of_plain_objects() {
    struct Plain {
        explicit Plain(bool* f) : freed(f) {}
        ~Plain() { *freed = true; }
        bool* freed;
    };
    Engine engine(Engine::ClockKind::Test);
    bool freed = false;
    bool seen_alive = false;
    auto plain = std::make_unique<Plain>(&freed);
    Plain* raw = plain.get();
    engine.defer([&] { seen_alive = !freed && raw->freed == &freed; });
    platform::free_later(std::move(plain));
    QVERIFY(!plain && !freed); // held until the end of the frame
    engine.step_frame();
    QVERIFY(seen_alive);
    QVERIFY(freed);
    platform::free_later(std::unique_ptr<Plain>()); // nothing to free
    engine.flush_end_of_frame();
}

void TestPlatform::timer_one_shot() {
    Engine engine(Engine::ClockKind::Test);
    Timer timer(0.5, true);
    QSignalSpy spy(&timer, &Timer::timeout);
    double fired_at = -1;
    connect(&timer, &Timer::timeout, [&] {
        QVERIFY(engine.in_frame());
        fired_at = engine.now();
    });
    QVERIFY(timer.is_stopped());
    timer.start();
    QVERIFY(!timer.is_stopped());
    QVERIFY(std::abs(timer.time_left() - 0.5) < 1e-9);
    engine.advance(0.45);
    QCOMPARE(spy.size(), 0);
    // Due exactly on the 15th frame of 1/30 s: fires on that frame, not one later.
    engine.advance(0.05);
    QCOMPARE(spy.size(), 1);
    QVERIFY(std::abs(fired_at - 0.5) < 1e-9);
    QVERIFY(timer.is_stopped());
    engine.advance(2.0);
    QCOMPARE(spy.size(), 1);
}

void TestPlatform::timer_repeating_data() {
    QTest::addColumn<int>("fps");
    QTest::addColumn<double>("wait");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("expected");
    QTest::newRow("0.05 s at 120 fps") << 120 << 0.05 << 1.0 << 20;
    QTest::newRow("0.1 s at 30 fps") << 30 << 0.1 << 1.0 << 10;
    QTest::newRow("0.25 s at 60 fps") << 60 << 0.25 << 2.0 << 8;
    // A period shorter than a frame fires once per frame; missed periods are dropped.
    QTest::newRow("0.01 s at 30 fps") << 30 << 0.01 << 1.0 << 30;
}

void TestPlatform::timer_repeating() {
    QFETCH(int, fps);
    QFETCH(double, wait);
    QFETCH(double, seconds);
    QFETCH(int, expected);
    Engine engine(Engine::ClockKind::Test);
    engine.set_target_fps(fps);
    Timer timer;
    timer.set_wait_time(wait);
    QVERIFY(!timer.one_shot());
    QSignalSpy spy(&timer, &Timer::timeout);
    timer.start();
    engine.advance(seconds);
    QCOMPARE(spy.size(), expected);
    QVERIFY(!timer.is_stopped());
}

void TestPlatform::timer_stop_restart_and_self_delete() {
    Engine engine(Engine::ClockKind::Test);
    Timer timer(0.2, false);
    QSignalSpy spy(&timer, &Timer::timeout);
    timer.start();
    engine.advance(0.1);
    timer.stop();
    QCOMPARE(timer.time_left(), 0.0);
    engine.advance(1.0);
    QCOMPARE(spy.size(), 0);

    // start() restarts the countdown from now; a positive argument replaces the wait.
    timer.start(0.5);
    QCOMPARE(timer.wait_time(), 0.5);
    engine.advance(0.4);
    timer.start();
    engine.advance(0.4);
    QCOMPARE(spy.size(), 0);
    engine.advance(0.1);
    QCOMPARE(spy.size(), 1);

    // A timer may delete itself (and another due timer) from its handler.
    auto* a = new Timer(0.1, false);
    auto* b = new Timer(0.1, false);
    QPointer<Timer> pa(a), pb(b);
    int fired = 0;
    connect(a, &Timer::timeout, [&] {
        ++fired;
        delete pb.data();
        delete a;
    });
    connect(b, &Timer::timeout, [&] { ++fired; });
    a->start();
    b->start();
    engine.advance(0.5);
    QCOMPARE(fired, 1);
    QVERIFY(pa.isNull() && pb.isNull());

    // A timer outliving its engine stays harmless.
    auto* engine2 = new Engine(Engine::ClockKind::Test);
    Timer late(0.1, true);
    late.start();
    delete engine2;
    QCOMPARE(late.time_left(), 0.0);
}

void TestPlatform::groups_tree_order() {
    const QString g = QStringLiteral("tst_order");
    QObject root;
    QObject* a = named(QStringLiteral("a"), &root);
    QObject* a1 = named(QStringLiteral("a1"), a);
    QObject* a2 = named(QStringLiteral("a2"), a);
    QObject* b = named(QStringLiteral("b"), &root);
    QObject* b1 = named(QStringLiteral("b1"), b);
    QObject other_root;
    other_root.setObjectName(QStringLiteral("other"));
    QObject* o1 = named(QStringLiteral("o1"), &other_root);

    // Joined out of order, twice for one of them; another tree joins in between.
    for (QObject* o : {b1, o1, a2, b, a, a1, &root, a2})
        platform::add_to_group(o, g);
    const QStringList expected = {QStringLiteral(""),   QStringLiteral("a"), QStringLiteral("a1"),
                                  QStringLiteral("a2"), QStringLiteral("b"), QStringLiteral("b1"),
                                  QStringLiteral("o1")};
    // root's tree first: its first member joined before the other tree's.
    QCOMPARE(names(platform::group_members(g)), expected);
    QStringList reversed = expected;
    std::reverse(reversed.begin(), reversed.end());
    QCOMPARE(names(platform::group_members_reverse(g)), reversed);
    QVERIFY(platform::tree_order_less(a2, b));
    QVERIFY(!platform::tree_order_less(b1, a1));

    // Reparenting changes the order on the next query.
    b->setParent(a);
    QCOMPARE(names(platform::group_members(g)).mid(1, 5),
             (QStringList{QStringLiteral("a"), QStringLiteral("a1"), QStringLiteral("a2"),
                          QStringLiteral("b"), QStringLiteral("b1")}));
    QVERIFY(platform::group_members(QStringLiteral("tst_no_such_group")).isEmpty());
}

void TestPlatform::groups_members_leave() {
    const QString g1 = QStringLiteral("tst_leave1");
    const QString g2 = QStringLiteral("tst_leave2");
    QObject root;
    QObject* x = named(QStringLiteral("x"), &root);
    QObject* y = named(QStringLiteral("y"), x);
    QObject* z = named(QStringLiteral("z"), &root);
    for (QObject* o : {x, y, z}) {
        platform::add_to_group(o, g1);
        platform::add_to_group(o, g2);
    }
    platform::remove_from_group(z, g1);
    QVERIFY(!platform::is_in_group(z, g1));
    QVERIFY(platform::is_in_group(z, g2));
    platform::remove_from_group(z, g1); // not a member: nothing happens

    delete x; // its child goes with it
    QCOMPARE(platform::group_members(g1), QList<QObject*>());
    QCOMPARE(platform::group_members(g2), QList<QObject*>{z});

    // An object that left one group still leaves the other when destroyed.
    delete z;
    QVERIFY(platform::group_members(g2).isEmpty());
    platform::add_to_group(nullptr, g1);
    QVERIFY(platform::group_members(g1).isEmpty());
}

void TestPlatform::meta_values() {
    QObject obj;
    const QString k = QStringLiteral("icon32");
    QVERIFY(!platform::has_meta(&obj, k));
    QCOMPARE(platform::get_meta(&obj, k, 7).toInt(), 7);
    platform::set_meta(&obj, k, QStringLiteral("v"));
    QVERIFY(platform::has_meta(&obj, k));
    QCOMPARE(platform::get_meta(&obj, k).toString(), QStringLiteral("v"));
    // A null value is a value: the key stays and reads back as null, not as the fallback.
    platform::set_meta(&obj, k, QVariant());
    QVERIFY(platform::has_meta(&obj, k));
    QVERIFY(!platform::get_meta(&obj, k, 7).isValid());
    platform::remove_meta(&obj, k);
    QVERIFY(!platform::has_meta(&obj, k));
    QVERIFY(!platform::has_meta(nullptr, k));
    QCOMPARE(platform::get_meta(nullptr, k, 3).toInt(), 3);
}

void TestPlatform::make_ready_and_paths() {
    QStringList log;
    QObject root;
    root.setObjectName(QStringLiteral("root"));
    auto* top = new ReadyProbe(QStringLiteral("top"), &log, &root);
    auto* c1 = new ReadyProbe(QStringLiteral("c1"), &log, top);
    new ReadyProbe(QStringLiteral("g1"), &log, c1);
    named(QStringLiteral("plain"), top);
    new ReadyProbe(QStringLiteral("c2"), &log, top);
    platform::make_ready(top);
    QCOMPARE(log, (QStringList{QStringLiteral("g1"), QStringLiteral("c1"), QStringLiteral("c2"),
                               QStringLiteral("top")}));
    platform::make_ready(nullptr);

    QCOMPARE(platform::absolute_path(c1), QStringLiteral("/root/top/c1"));
    QCOMPARE(platform::find_node(&root, QStringLiteral("top/c1/g1"))->objectName(),
             QStringLiteral("g1"));
    QCOMPARE(platform::find_node(&root, QStringLiteral("top/plain")),
             platform::find_node(top, QStringLiteral("plain")));
    QVERIFY(!platform::find_node(&root, QStringLiteral("top/nope")));
    QCOMPARE(platform::find_node(&root, QString()), &root);

    const quint64 id = platform::instance_id(top);
    QVERIFY(id > 0);
    QCOMPARE(platform::instance_id(top), id);
    QVERIFY(platform::instance_id(c1) != id);
    QCOMPARE(platform::instance_id(nullptr), quint64(0));
}

void TestPlatform::info_file_parse_data() {
    using Map = QMap<QString, QString>;
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("error_line");
    QTest::addColumn<QStringList>("sections");
    // "section/key" → value, and keys that must be absent
    QTest::addColumn<Map>("values");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("sections and keys")
        << QStringLiteral("[module]\npath=a/b\n desc = Some text \n\n[url_handler]\npath=/x\n") << 0
        << 0 << QStringList{QStringLiteral("module"), QStringLiteral("url_handler")}
        << Map{{QStringLiteral("module/path"), QStringLiteral("a/b")},
               {QStringLiteral("module/desc"), QStringLiteral("Some text")},
               {QStringLiteral("url_handler/path"), QStringLiteral("/x")}}
        << QStringList{QStringLiteral("module/x"), QStringLiteral("other/path")};
    QTest::newRow("quoted with escapes")
        << QStringLiteral("[m]\ndesc=\"say \\\"hi\\\"\\\\ \\n\\tend\"  ; trailing comment\ne=\"\"\n"
                          "f=\" kept  \"")
        << 0 << 0 << QStringList{QStringLiteral("m")}
        << Map{{QStringLiteral("m/desc"), QStringLiteral("say \"hi\"\\ \n\tend")},
               {QStringLiteral("m/e"), QString()},
               {QStringLiteral("m/f"), QStringLiteral(" kept  ")}}
        << QStringList();
    QTest::newRow("comments and CRLF")
        << QStringLiteral("; first\r\n# second\r\n[m]\r\n  ; indented\r\nk=v\r\n#k=w\r\n") << 0 << 0
        << QStringList{QStringLiteral("m")} << Map{{QStringLiteral("m/k"), QStringLiteral("v")}}
        << QStringList();
    QTest::newRow("byte order mark and comment after a header")
        << (QString(QChar(0xFEFF)) + QStringLiteral("[m] ; the module\nk=v\n")) << 0 << 0
        << QStringList{QStringLiteral("m")} << Map{{QStringLiteral("m/k"), QStringLiteral("v")}}
        << QStringList();
    QTest::newRow("text after a header") << QStringLiteral("[m] x\nk=v\n") << 43 << 1
                                         << QStringList() << Map() << QStringList();
    QTest::newRow("value with = and later key wins")
        << QStringLiteral("[m]\nk=a=b\nk=c\n[n]\nx=1\n[m]\ny=2") << 0 << 0
        << QStringList{QStringLiteral("m"), QStringLiteral("n")}
        << Map{{QStringLiteral("m/k"), QStringLiteral("c")},
               {QStringLiteral("m/y"), QStringLiteral("2")},
               {QStringLiteral("n/x"), QStringLiteral("1")}}
        << QStringList{QStringLiteral("m/x")};
    QTest::newRow("empty file") << QString() << 0 << 0 << QStringList() << Map() << QStringList();
    QTest::newRow("line without =") << QStringLiteral("[m]\nk=v\njunk\n") << 43 << 3
                                    << QStringList() << Map() << QStringList{QStringLiteral("m/k")};
    QTest::newRow("empty key") << QStringLiteral("[m]\n=v") << 43 << 2 << QStringList() << Map()
                               << QStringList();
    QTest::newRow("unclosed header")
        << QStringLiteral("[module\npath=x") << 43 << 1 << QStringList() << Map() << QStringList();
    QTest::newRow("empty header") << QStringLiteral("[]\n") << 43 << 1 << QStringList() << Map()
                                  << QStringList();
    QTest::newRow("unclosed quote")
        << QStringLiteral("[m]\nk=\"abc\n") << 43 << 2 << QStringList() << Map() << QStringList();
    QTest::newRow("text after closing quote") << QStringLiteral("[m]\nk=\"abc\" def\n") << 43 << 2
                                              << QStringList() << Map() << QStringList();
    QTest::newRow("escaped closing quote")
        << QStringLiteral("[m]\nk=\"abc\\\"") << 43 << 2 << QStringList() << Map() << QStringList();
}

void TestPlatform::info_file_parse() {
    using Map = QMap<QString, QString>;
    QFETCH(QString, text);
    QFETCH(int, error);
    QFETCH(int, error_line);
    QFETCH(QStringList, sections);
    QFETCH(Map, values);
    QFETCH(QStringList, absent);
    platform::InfoFile info;
    QCOMPARE(int(info.parse(text)), error);
    QCOMPARE(info.error_line(), error_line);
    QCOMPARE(info.sections(), sections);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QString section = it.key().section(QLatin1Char('/'), 0, 0);
        const QString key = it.key().section(QLatin1Char('/'), 1);
        QVERIFY(info.has_key(section, key));
        QCOMPARE(info.value(section, key), it.value());
    }
    for (const QString& sk : std::as_const(absent)) {
        const QString section = sk.section(QLatin1Char('/'), 0, 0);
        QVERIFY(!info.has_key(section, sk.section(QLatin1Char('/'), 1)));
    }
}

void TestPlatform::info_file_load_errors() {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.info"));
    {
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[module]\ndesc=\"caf\xc3\xa9\"\n");
    }
    platform::InfoFile info;
    QCOMPARE(info.load(good), platform::InfoFile::OK);
    QCOMPARE(info.value(QStringLiteral("module"), QStringLiteral("desc")),
             QStringLiteral("caf\u00e9"));
    QCOMPARE(info.keys(QStringLiteral("module")), QStringList{QStringLiteral("desc")});
    QCOMPARE(info.value(QStringLiteral("module"), QStringLiteral("path"), QStringLiteral("fb")),
             QStringLiteral("fb"));
    // A failed load leaves nothing of the previous file behind.
    QCOMPARE(info.load(dir.filePath(QStringLiteral("missing.info"))),
             platform::InfoFile::ERR_FILE_NOT_FOUND);
    QVERIFY(!info.has_section(QStringLiteral("module")));
    QCOMPARE(info.load(dir.path()), platform::InfoFile::ERR_FILE_CANT_OPEN);
    QCOMPARE(int(platform::InfoFile::ERR_FILE_NOT_FOUND), 7);
    QCOMPARE(int(platform::InfoFile::ERR_PARSE), 43);
}

void TestPlatform::info_file_noise() {
    // Malformed input is answered with ERR_PARSE and nothing half-read, never a crash.
    const QString alphabet = QStringLiteral("[]=\"\\;# a\n\r\t\u00e9");
    QRandomGenerator rng(20261230);
    int parsed = 0;
    int failed = 0;
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int len = int(rng.bounded(40));
        for (int i = 0; i < len; ++i)
            text += alphabet[int(rng.bounded(int(alphabet.size())))];
        platform::InfoFile info;
        const auto err = info.parse(text);
        QVERIFY(err == platform::InfoFile::OK || err == platform::InfoFile::ERR_PARSE);
        if (err == platform::InfoFile::OK) {
            ++parsed;
            QCOMPARE(info.error_line(), 0);
        } else {
            ++failed;
            QVERIFY(info.sections().isEmpty());
            QVERIFY(info.error_line() >= 1 &&
                    info.error_line() <= int(text.count(QLatin1Char('\n'))) + 1);
        }
    }
    QVERIFY(parsed > 0 && failed > 0);
}

void TestPlatform::scene_registry() {
    struct Scene : QObject {};
    const QString path = QStringLiteral("tst/scene");
    const QString failing = QStringLiteral("tst/failing");
    platform::register_scene<Scene>(path);
    platform::SceneRegistry::add(failing, [] { return static_cast<QObject*>(nullptr); });
    QVERIFY(platform::SceneRegistry::has(path));
    QVERIFY(platform::SceneRegistry::paths().contains(path));

    bool loaded = false;
    std::unique_ptr<QObject> a(platform::SceneRegistry::instance(path, &loaded));
    std::unique_ptr<QObject> b(platform::SceneRegistry::instance(path));
    QVERIFY(loaded);
    QVERIFY(a && b && a != b);
    QVERIFY(!a->parent());

    QVERIFY(!platform::SceneRegistry::instance(failing, &loaded));
    QVERIFY(loaded); // found, but could not be instanced
    QVERIFY(!platform::SceneRegistry::instance(QStringLiteral("tst/unknown"), &loaded));
    QVERIFY(!loaded);

    platform::SceneRegistry::remove(path);
    platform::SceneRegistry::remove(failing);
    QVERIFY(!platform::SceneRegistry::has(path));
    QVERIFY(!platform::SceneRegistry::instance(path, &loaded));
    QVERIFY(!loaded);
}

void TestPlatform::func_ref() {
    using platform::FuncRef;
    QStringList calls;
    const FuncRef none = FuncRef::make([&] { calls << QStringLiteral("none"); });
    const FuncRef one = FuncRef::make([&](const QVariant& v) { calls << v.toString(); });
    const FuncRef list = FuncRef::make([](const QVariantList& a) { return QVariant(a.size()); });
    const FuncRef answer = FuncRef::make([] { return true; });
    const FuncRef one_result = FuncRef::make([](const QVariant& v) { return v.toInt() * 2; });

    QVERIFY(!none.call({1, 2}).isValid());
    QVERIFY(!one.call({QStringLiteral("url"), 2}).isValid());
    QCOMPARE(calls, (QStringList{QStringLiteral("none"), QStringLiteral("url")}));
    QCOMPARE(list.call({1, 2, 3}).toInt(), 3);
    QCOMPARE(answer().toBool(), true);
    QCOMPARE(one_result.call({21}).toInt(), 42);
    one.call(); // a missing argument arrives as null
    QCOMPARE(calls.last(), QString());

    // Identity: copies (also through a QVariant) are equal, separate references are not.
    const FuncRef copy = FuncRef::from(one.to_variant());
    QVERIFY(copy == one);
    QVERIFY(one != none);
    QVERIFY(FuncRef::make([&](const QVariant& v) { calls << v.toString(); }) != one);
    const FuncRef invalid;
    QVERIFY(!invalid.is_valid());
    QVERIFY(!invalid.call({1}).isValid());
    QVERIFY(!FuncRef::from(QVariant(5)).is_valid());
}

void TestPlatform::lifetime_watch() {
    auto owner = std::make_unique<platform::Lifetime>();
    const platform::Lifetime::Watch before = owner->watch();
    QVERIFY(before.alive() && before.same());
    // A new generation: watches taken before see it, later ones do not.
    owner->renew();
    QVERIFY(before.alive() && !before.same());
    const platform::Lifetime::Watch after = owner->watch();
    QVERIFY(after.same());
    // The watches outlive their owner and say so.
    owner.reset();
    QVERIFY(!before.alive() && !after.alive() && !after.same());
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
