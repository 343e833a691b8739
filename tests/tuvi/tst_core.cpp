#include "platform/end.h"
#include "platform/func_ref.h"
#include "platform/groups.h"
#include "platform/icons.h"
#include "platform/meta.h"
#include "platform/node.h"
#include "platform/scene_registry.h"
#include "platform/system_info.h"
#include "rlib/rlib.h"
#include "support/core_fixture.h"
#include "tuvi/startup.h"
#include "tuvi/task.h"
#include "tuvi/tuvi.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using platform::FuncRef;
using tuvi::Task;
using tuvi::Tuvi;
using tuvi_test::CoreFixture;

namespace {

QString L(const char* s) {
    return QString::fromUtf8(s);
}

// What fake modules and services saw when they became ready, in order.
QStringList& ready_log() {
    static QStringList log;
    return log;
}

// A module that, when ready, notes where it stands and adds a task.
class FakeModule : public QObject, public platform::Node {
public:
    void ready() override {
        ready_log() << platform::absolute_path(this);
        if (Tuvi* c = tuvi::core())
            mTask = c->add_task({{QStringLiteral("name"), objectName()}});
    }
    int mTask = -1;
};

class FakeService : public QObject, public platform::Node {
public:
    explicit FakeService(const QString& name) { setObjectName(name); }
    void ready() override { ready_log() << objectName(); }
};

// A window manager scene that records where the core installs its root canvas.
class FakeGui : public FakeService, public tuvi::CoreGui {
public:
    FakeGui(const QString& name, QList<QPair<Tuvi*, QWidget*>>* installs)
        : FakeService(name), mInstalls(installs) {}
    void install_root_canvas(QWidget* view) override { mInstalls->append({tuvi::core(), view}); }
    QObject* view_of(QObject*) const override { return nullptr; }
    QList<QPair<Tuvi*, QWidget*>>* mInstalls;
};

// A URL handler scene: registers scheme "fake" when it becomes ready.
class FakeHandler : public QObject, public platform::Node {
public:
    void ready() override {
        mOpen = FuncRef::make([this](const QVariant& url) { mOpened << url.toString(); });
        tuvi::core()->register_url_handler(mOpen, QStringLiteral("fake"), QStringLiteral("Fake"),
                                           {});
    }
    FuncRef mOpen;
    QStringList mOpened;
};

void write(const QString& root, const QString& rel, const QByteArray& content) {
    CoreFixture::write_file(root + QLatin1Char('/') + rel, content);
}

QVariantMap info_of(CoreFixture& f, const QString& name) {
    return f.core()->get_module_info().value(name).toMap();
}

const QStringList TEST_SCENES = {
    L("mods/foo"),    L("mods/foo_module"), L("mods/bar_module"),
    L("mods/broken"), L("h/my_handler"),    L("h/null_handler"),
};

} // namespace

class TestCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void discovery_data();
    void discovery();
    void discovery_later_file_replaces_earlier();
    void discovery_malformed_file();
    void spawn_module_names_and_holders();
    void spawn_module_failures_data();
    void spawn_module_failures();
    void module_ready_before_module_added();
    void services();
    void startup_services_data();
    void startup_services();
    void construction_sets_frame_rate();
    void task_ids();
    void nested_tasks_and_removal();
    void remove_task_from_task_removed();
    void change_and_copy_task_properties();
    void task_handle_wire_properties();
    void task_handle_removes_its_task();
    void url_handler_registration();
    void open_scheme_rules_data();
    void open_scheme_rules();
    void url_handler_service();
    void listen_ports();
    void listen_errors();
    void open_url_port();
    void tmp_dir_name();
    void tmp_dir_removed_with_core();
    void node_icons_registered();
    void log_levels_and_canvas_input();
    void startup_spawns_modules_in_order();
    void command_line_urls_without_handler();
};

void TestCore::initTestCase() {
    // The temporary resource trees hold no icons.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
}

void TestCore::init() {
    ready_log().clear();
}

void TestCore::cleanup() {
    for (const QString& p : TEST_SCENES)
        platform::SceneRegistry::remove(p);
    for (const QString& p : tuvi::Startup::MODULES)
        platform::SceneRegistry::remove(QStringLiteral("mods/") + p);
    platform::SceneRegistry::remove(tuvi::scenes::URL_HANDLER_SERVICE);
    platform::SceneRegistry::remove(tuvi::scenes::NETWORK_SCANNER_SERVICE);
    platform::SceneRegistry::remove(tuvi::scenes::WIDGETS_SERVICE);
    platform::SceneRegistry::remove(QStringLiteral("tuvi/startup"));
    platform::SceneRegistry::remove(tuvi::scenes::WM);
    platform::SceneRegistry::remove(tuvi::scenes::HOST_INFO_SERVICE);
}

void TestCore::discovery_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name"); // empty: not a module
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("desc");
    QTest::newRow("default path and desc")
        << L("mods/foo/foo_module.info") << QByteArray("[module]\n") << L("foo_module")
        << L("mods/foo/foo_module") << L("No description");
    QTest::newRow("absolute path")
        << L("mods/a.info")
        << QByteArray("[module]\npath=/x/y/scene\ndesc=\"A \\\"quoted\\\" one\"\n") << L("a")
        << L("x/y/scene") << L("A \"quoted\" one");
    QTest::newRow("relative path")
        << L("mods/deep/b.info") << QByteArray("[module]\npath=sub/scene\n") << L("b")
        << L("mods/deep/sub/scene") << L("No description");
    QTest::newRow("at the root") << L("top.info") << QByteArray("; comment\n[module]\ndesc=Top\n")
                                 << L("top") << L("top") << L("Top");
    QTest::newRow("several sections")
        << L("c.info") << QByteArray("[url_handler]\npath=x\n[module]\n[widget]\nk=v\n") << L("c")
        << L("c") << L("No description");
    QTest::newRow("no module section") << L("h/handler.info") << QByteArray("[url_handler]\n")
                                       << QString() << QString() << QString();
    QTest::newRow("hidden file") << L("mods/.hidden.info") << QByteArray("[module]\n") << QString()
                                 << QString() << QString();
    QTest::newRow("hidden folder")
        << L(".git/x.info") << QByteArray("[module]\n") << QString() << QString() << QString();
    QTest::newRow("other extension")
        << L("mods/d.ini") << QByteArray("[module]\n") << QString() << QString() << QString();
}

void TestCore::discovery() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, desc);
    QTemporaryDir res;
    write(res.path(), file, content);
    CoreFixture f(res.path());
    const QVariantMap all = f.core()->get_module_info();
    if (name.isEmpty()) {
        QVERIFY2(all.isEmpty(), qPrintable(all.keys().join(QLatin1Char(','))));
        return;
    }
    QCOMPARE(all.keys(), QStringList{name});
    QCOMPARE(all.value(name).toMap(), (QVariantMap{{QStringLiteral("name"), name},
                                                   {QStringLiteral("path"), path},
                                                   {QStringLiteral("desc"), desc}}));
}

void TestCore::discovery_later_file_replaces_earlier() {
    QTemporaryDir res;
    for (const char* dir : {"a", "b", "c"})
        write(res.path(), QLatin1String(dir) + QStringLiteral("/dup.info"),
              QByteArray("[module]\ndesc=") + dir + '\n');
    // The listing order decides which is "later".
    const QStringList found = rlib::find_files(res.path(), QStringLiteral("*.info"));
    QCOMPARE(found.size(), 3);
    const QString last_dir = found.last().section(QLatin1Char('/'), -2, -2);
    CoreFixture f(res.path());
    QCOMPARE(info_of(f, L("dup")).value(L("desc")).toString(), last_dir);
    QCOMPARE(info_of(f, L("dup")).value(L("path")).toString(), last_dir + QStringLiteral("/dup"));
}

void TestCore::discovery_malformed_file() {
    QTemporaryDir res;
    write(res.path(), L("bad/bad.info"), "[module]\nthis line has no equals sign\n");
    write(res.path(), L("good/good.info"), "[module]\ndesc=Good\n");
    write(res.path(), L("good/other.info"), "[module]\n");
    tuvi::register_scenes(); // the URL handler service reads the files again at start
    CoreFixture f(res.path());
    QCOMPARE(f.core()->get_module_info().keys(), (QStringList{L("good"), L("other")}));
    const QString expected = L("Error reading info file ") + res.path() + L("/bad/bad.info: syntax error at line 2");
    QCOMPARE(f.log_texts(), (QStringList{expected, L("Unable to add network scanner service"),
                                         L("Unable to add widgets service")}));
    QCOMPARE(f.log().first().source, f.core());
}

void TestCore::spawn_module_names_and_holders() {
    QTemporaryDir res;
    write(res.path(), L("mods/foo_module.info"), "[module]\n");
    write(res.path(), L("mods/bar_module.info"), "[module]\n");
    write(res.path(), L("mods/bar.info"), "[module]\npath=foo\n");
    platform::register_scene<FakeModule>(L("mods/foo_module"));
    platform::register_scene<FakeModule>(L("mods/bar_module"));
    platform::register_scene<FakeModule>(L("mods/foo"));
    CoreFixture f(res.path());
    Tuvi* core = f.core();

    QObject* a = core->spawn_module(L("foo"));
    QVERIFY(a);
    QCOMPARE(a->objectName(), L("foo_module"));
    QCOMPARE(platform::absolute_path(a), L("/root/tuvi/modules/1/foo_module"));
    QObject* b = core->spawn_module(L("foo"), L("second"));
    QCOMPARE(platform::absolute_path(b), L("/root/tuvi/modules/2/second"));
    // An exact name wins over the "_module" fallback.
    QObject* c = core->spawn_module(L("bar"));
    QCOMPARE(platform::absolute_path(c), L("/root/tuvi/modules/3/bar"));
    QObject* d = core->spawn_module(L("foo_module"));
    QCOMPARE(d->objectName(), L("foo_module"));
    QVERIFY(a != b && b != c && c != d);
    const QMap<QString, QObject*> modules{{L("1"), a}, {L("2"), b}, {L("3"), c}, {L("4"), d}};
    QCOMPARE(core->get_modules(), modules);
    QVERIFY(f.log_texts().filter(L("spawn_module")).isEmpty());

    // A module that ends leaves its holder behind, empty.
    delete b;
    QCOMPARE(core->get_modules().value(L("2")), nullptr);
    QVERIFY(core->get_modules().contains(L("2")));
}

void TestCore::spawn_module_failures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown") << L("nope") << L("spawn_module(): Unknown module: nope");
    QTest::newRow("unknown, no double fallback")
        << L("nope_module") << L("spawn_module(): Unknown module: nope_module");
    QTest::newRow("scene not registered")
        << L("missing") << L("spawn_module(): Error loading mods/missing");
    QTest::newRow("factory answers null")
        << L("broken") << L("spawn_module(): Error instancing mods/broken");
}

void TestCore::spawn_module_failures() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    QTemporaryDir res;
    write(res.path(), L("mods/missing.info"), "[module]\n");
    write(res.path(), L("mods/broken.info"), "[module]\n");
    write(res.path(), L("mods/foo.info"), "[module]\n");
    platform::SceneRegistry::add(L("mods/broken"), [] { return static_cast<QObject*>(nullptr); });
    platform::register_scene<FakeModule>(L("mods/foo"));
    CoreFixture f(res.path());
    f.clear_log();
    QSignalSpy added(f.core(), &Tuvi::module_added);
    QVERIFY(!f.core()->spawn_module(name));
    QCOMPARE(f.log_texts(), QStringList{message});
    QCOMPARE(f.log().first().source, f.core());
    QCOMPARE(added.size(), 0);
    QVERIFY(f.core()->modules_node()->children().isEmpty());
    // A failure takes no holder id.
    QCOMPARE(f.core()->spawn_module(L("foo"))->parent()->objectName(), L("1"));
}

void TestCore::module_ready_before_module_added() {
    QTemporaryDir res;
    write(res.path(), L("mods/foo.info"), "[module]\n");
    platform::register_scene<FakeModule>(L("mods/foo"));
    CoreFixture f(res.path());
    QStringList seen_at_added;
    int tasks_at_added = -1;
    connect(f.core(), &Tuvi::module_added, [&](QObject* m) {
        seen_at_added = ready_log();
        tasks_at_added = int(f.core()->get_task_list().size());
        QCOMPARE(m->parent()->parent(), f.core()->modules_node());
    });
    QObject* m = f.core()->spawn_module(L("foo"), L("inst"));
    QCOMPARE(seen_at_added, QStringList{L("/root/tuvi/modules/1/inst")});
    QCOMPARE(tasks_at_added, 1);
    QCOMPARE(static_cast<FakeModule*>(m)->mTask, 1);
}

void TestCore::services() {
    CoreFixture f;
    f.clear_log();
    auto* svc = new FakeService(L("my_service"));
    QVERIFY(f.core()->add_service(svc));
    QCOMPARE(svc->parent(), f.core()->services_node());
    QCOMPARE(ready_log(), QStringList{L("my_service")});
    QCOMPARE(f.core()->get_service(L("my_service")), svc);
    QVERIFY(f.log().isEmpty());

    FakeService dup(L("my_service"));
    QVERIFY(!f.core()->add_service(&dup));
    QCOMPARE(f.log_texts(), QStringList{L("add_service(): Service my_servicealready exists")});
    QVERIFY(!dup.parent());
    QCOMPARE(ready_log().size(), 1);
    QVERIFY(!f.core()->add_service(nullptr));
    QVERIFY(!f.core()->get_service(L("none")));
}

void TestCore::startup_services_data() {
    QTest::addColumn<bool>("registered");
    QTest::newRow("scenes missing") << false;
    QTest::newRow("scenes present") << true;
}

void TestCore::startup_services() {
    QFETCH(bool, registered);
    QWidget view;
    QList<QPair<Tuvi*, QWidget*>> installs;
    if (registered) {
        platform::SceneRegistry::add(tuvi::scenes::WM,
                                     [&installs] { return new FakeGui(L("any"), &installs); });
        platform::SceneRegistry::add(tuvi::scenes::HOST_INFO_SERVICE,
                                     [] { return new FakeService(L("host_info_service")); });
        tuvi::register_scenes();
        platform::SceneRegistry::add(tuvi::scenes::NETWORK_SCANNER_SERVICE,
                                     [] { return new FakeService(L("network_scanner_service")); });
        platform::SceneRegistry::add(tuvi::scenes::WIDGETS_SERVICE,
                                     [] { return new FakeService(L("widgets_service")); });
    }
    CoreFixture f({}, false);
    QVERIFY(f.log().isEmpty());
    QVERIFY(ready_log().isEmpty()); // nothing is ready before start
    f.core()->start(&view);
    f.core()->start(&view); // once only
    QCOMPARE(f.core()->root_view(), &view);
    QCOMPARE(f.core()->gui()->objectName(), L("wm"));
    QCOMPARE(f.core()->gui()->parent(), f.core());
    if (!registered) {
        QCOMPARE(f.log_texts(), (QStringList{L("Unable to add URL handler service"),
                                             L("Unable to add network scanner service"),
                                             L("Unable to add widgets service")}));
        QVERIFY(f.core()->services_node()->children().isEmpty());
        return;
    }
    QVERIFY(f.log().isEmpty());
    QStringList names;
    for (QObject* s : f.core()->services_node()->children())
        names << s->objectName();
    QCOMPARE(names, (QStringList{L("host_info_service"), L("url_handler_service"),
                                 L("network_scanner_service"), L("widgets_service")}));
    QCOMPARE(ready_log(), (QStringList{L("wm"), L("host_info_service"),
                                       L("network_scanner_service"), L("widgets_service")}));
    QCOMPARE(installs, (QList<QPair<Tuvi*, QWidget*>>{{f.core(), &view}}));
}

void TestCore::construction_sets_frame_rate() {
    CoreFixture f;
    f.engine().set_target_fps(120);
    {
        Tuvi second;
        QCOMPARE(f.engine().target_fps(), 30);
    }
}

void TestCore::task_ids() {
    CoreFixture f;
    Tuvi* core = f.core();
    QStringList order;
    connect(core, &Tuvi::task_added, [&](Task* t) {
        order << QStringLiteral("added %1").arg(t->get_id());
        QCOMPARE(core->get_task_list().value(t->get_id()), t); // already in place
        QCOMPARE(t->parent(), core->tasks_node());
    });
    connect(core, &Tuvi::task_list_changed, [&] { order << QStringLiteral("list"); });

    QCOMPARE(core->add_task({{L("name"), L("one")}}), 1);
    QCOMPARE(core->add_task({}), 2);
    QCOMPARE(order, (QStringList{L("added 1"), L("list"), L("added 2"), L("list")}));
    order.clear();
    // Unknown parents, 0 included, make nothing and take no id.
    QCOMPARE(core->add_task({}, 0), -1);
    QCOMPARE(core->add_task({}, 99), -1);
    QVERIFY(order.isEmpty());
    QVERIFY(core->remove_task(2));
    QVERIFY(core->remove_task(2)); // gone: true, nothing emitted
    QVERIFY(core->remove_task(12345));
    QCOMPARE(order.size(), 1);
    // Ids are never reused.
    QCOMPARE(core->add_task({}), 3);
    QCOMPARE(core->get_task_list().keys(), (QList<int>{1, 3}));
    QCOMPARE(core->get_task_list().value(3)->objectName(), L("3"));
    QCOMPARE(core->get_task_list().value(3)->get_parent_task_id(), 0);
}

void TestCore::nested_tasks_and_removal() {
    CoreFixture f;
    Tuvi* core = f.core();
    const int parent = core->add_task({{L("name"), L("panel")}});
    const int child = core->add_task({{L("name"), L("settings")}}, parent);
    const int grandchild = core->add_task({}, child);
    const int other = core->add_task({});
    QCOMPARE(child, 2);
    Task* c = core->get_task_list().value(child);
    QCOMPARE(c->parent(), core->get_task_list().value(parent));
    QCOMPARE(c->get_parent_task_id(), parent);
    QCOMPARE(platform::absolute_path(core->get_task_list().value(grandchild)),
             L("/root/tuvi/tasks/1/2/3"));

    QList<int> removed;
    int list_changes = 0;
    connect(core, &Tuvi::task_removed, [&](Task* t) {
        removed << t->get_id();
        // Still registered and in place while announced.
        QVERIFY(core->get_task_list().contains(t->get_id()));
        QVERIFY(t->parent() == core->tasks_node() || qobject_cast<Task*>(t->parent()));
    });
    connect(core, &Tuvi::task_list_changed, [&] { ++list_changes; });
    QPointer<Task> gone = c;
    QVERIFY(core->remove_task(parent));
    QVERIFY(removed.contains(parent));
    QCOMPARE(list_changes, 1);
    // The nested ids behave as never issued.
    QCOMPARE(core->get_task_list().keys(), QList<int>{other});
    QVERIFY(!core->change_task(child, {{L("x"), 1}}));
    QVERIFY(core->get_task_properties(grandchild).isNull());
    QCOMPARE(core->add_task({}, child), -1);
    removed.clear();
    QVERIFY(core->remove_task(grandchild));
    QVERIFY(removed.isEmpty());
    QVERIFY(gone); // destroyed at the end of the frame
    f.engine().step_frame();
    QVERIFY(gone.isNull());
    QCOMPARE(core->add_task({}), 5);
}

void TestCore::remove_task_from_task_removed() {
    CoreFixture f;
    Tuvi* core = f.core();
    const int parent = core->add_task({});
    const int child = core->add_task({}, parent);
    QList<int> announced;
    // An owner that ends when its task goes removes its tasks again.
    connect(core, &Tuvi::task_removed, [&](Task* t) {
        announced << t->get_id();
        QVERIFY(core->remove_task(t->get_id()));
        QVERIFY(core->remove_task(parent));
    });
    QVERIFY(core->remove_task(parent));
    QCOMPARE(announced, (QList<int>{child, parent}));
    QVERIFY(core->get_task_list().isEmpty());
    // The ids are free of the guard afterwards: unknown ids stay silent.
    QVERIFY(core->remove_task(parent));
    QCOMPARE(announced.size(), 2);
}

void TestCore::change_and_copy_task_properties() {
    CoreFixture f;
    Tuvi* core = f.core();
    const int id = core->add_task({{L("name"), L("a")}, {L("icon_spin_speed"), 5}});
    QSignalSpy changed(core, &Tuvi::task_changed);
    QSignalSpy list(core, &Tuvi::task_list_changed);
    QVERIFY(core->change_task(id, {}));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(list.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<Task*>(), core->get_task_list().value(id));

    QVERIFY(core->change_task(
        id, {{L("name"), L("b")}, {L("icon_spin_speed"), QVariant()}, {L("fullscreen"), true}}));
    const QVariantMap props = core->get_task_properties(id).toMap();
    QCOMPARE(props.value(L("name")).toString(), L("b"));
    QVERIFY(props.value(L("icon_spin_speed")).isNull());
    QCOMPARE(props.value(L("fullscreen")).toBool(), true);
    QVERIFY(!core->change_task(77, {}));
    QCOMPARE(changed.size(), 2);

    // The copy is a new dictionary.
    QVariantMap copy = core->get_task_properties(id).toMap();
    copy.insert(L("name"), L("changed"));
    copy.remove(L("fullscreen"));
    QCOMPARE(core->get_task_properties(id).toMap(), props);
    QVERIFY(core->get_task_properties(77).isNull());
}

void TestCore::task_handle_wire_properties() {
    CoreFixture f;
    Tuvi* core = f.core();
    auto* canvas = new QObject(f.root());
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    const FuncRef go_back = FuncRef::make([] { return true; });
    tuvi::TaskHandle task;
    task.set_name(L("Viewer"));
    task.set_icon(icon);
    task.set_icon_spin_speed(2.5);
    task.set_canvas(canvas);
    task.set_canvas_region(QRectF(1, 2, 30, 40));
    task.set_fullscreen(true);
    task.set_ops({go_back, {}});
    task.set_type(L("viewer"));
    QCOMPARE(task.id(), -1);
    QSignalSpy added(core, &Tuvi::task_added);
    QSignalSpy changed(core, &Tuvi::task_changed);
    QVERIFY(task.add());
    QVERIFY(!task.add()); // once
    QCOMPARE(added.size(), 1);
    QCOMPARE(changed.size(), 0);

    const QVariantMap p = core->get_task_properties(task.id()).toMap();
    QCOMPARE(p.value(L("name")).toString(), L("Viewer"));
    QCOMPARE(p.value(L("icon")).value<QImage>(), icon);
    QCOMPARE(p.value(L("icon_spin_speed")).toDouble(), 2.5);
    QCOMPARE(p.value(L("canvas")).value<QObject*>(), canvas);
    QCOMPARE(p.value(L("canvas_region")).toRectF(), QRectF(1, 2, 30, 40));
    QCOMPARE(p.value(L("fullscreen")).toBool(), true);
    QCOMPARE(p.value(L("ops")).toMap().keys(), QStringList{L("go_back")});
    QCOMPARE(FuncRef::from(p.value(L("ops")).toMap().value(L("go_back"))), go_back);
    QCOMPARE(p.value(L("type")).toString(), L("viewer"));

    // After add, each setter is one change of the task.
    Task* t = core->get_task(task.id());
    task.set_name(L("Renamed"));
    task.set_canvas_region(std::nullopt);
    task.set_fullscreen(false);
    QCOMPARE(changed.size(), 3);
    QCOMPARE(t->name(), L("Renamed"));
    QVERIFY(!t->canvas_region());
    QVERIFY(!t->fullscreen());
    QCOMPARE(t->op(L("go_back")), go_back);
    QVERIFY(!t->op(L("kill")).is_valid());

    // An ended canvas is gone for the task at once, a destroyed one too.
    QCOMPARE(t->canvas(), canvas);
    platform::end(canvas);
    QVERIFY(!t->canvas());
    QVERIFY(!core->get_task_properties(task.id()).toMap().value(L("canvas")).value<QObject*>());
    f.engine().flush_end_of_frame();
    QVERIFY(!t->canvas());
}

void TestCore::task_handle_removes_its_task() {
    // The core going first leaves the handle nothing to remove.
    tuvi::TaskHandle outliving;
    {
        CoreFixture g;
        QVERIFY(outliving.add());
        QVERIFY(outliving.is_added());
    }
    QVERIFY(!outliving.is_added());
    outliving.reset();
    QVERIFY(!outliving.add()); // no core

    CoreFixture f;
    Tuvi* core = f.core();
    QSignalSpy removed(core, &Tuvi::task_removed);
    int id = -1;
    {
        tuvi::TaskHandle task;
        task.set_name(L("a"));
        QVERIFY(task.add());
        id = task.id();
        QVERIFY(core->get_task(id));
    }
    QVERIFY(!core->get_task(id));
    QCOMPARE(removed.size(), 1);

    // reset removes it; the handle keeps its properties for another add.
    tuvi::TaskHandle task;
    task.set_name(L("b"));
    QVERIFY(task.add());
    const int first = task.id();
    task.reset();
    QVERIFY(!core->get_task(first));
    QCOMPARE(task.id(), -1);
    QVERIFY(task.add());
    QVERIFY(task.id() != first);
    QCOMPARE(core->get_task(task.id())->name(), L("b"));

    // Moved: the new owner removes it, the old one has nothing.
    const int second = task.id();
    tuvi::TaskHandle moved(std::move(task));
    QCOMPARE(task.id(), -1);
    QCOMPARE(moved.id(), second);
    tuvi::TaskHandle other;
    QVERIFY(other.add());
    const int third = other.id();
    other = std::move(moved); // removes its own task, takes the moved one
    QVERIFY(!core->get_task(third));
    QVERIFY(core->get_task(second));
    other.reset();
    QVERIFY(!core->get_task(second));

    // Removed another way: the handle forgets it and removes nothing more.
    const int before = int(removed.size());
    {
        tuvi::TaskHandle gone;
        QVERIFY(gone.add());
        QVERIFY(core->remove_task(gone.id()));
        QVERIFY(!gone.is_added());
        QCOMPARE(gone.id(), -1);
    }
    QCOMPARE(int(removed.size()), before + 1);

    // A child of an unknown parent is not added; a child goes with its parent's handle.
    tuvi::TaskHandle orphan;
    QVERIFY(!orphan.add(99999));
    QCOMPARE(orphan.id(), -1);
    auto parent = std::make_unique<tuvi::TaskHandle>();
    QVERIFY(parent->add());
    tuvi::TaskHandle child;
    QVERIFY(child.add(parent->id()));
    parent.reset();
    QVERIFY(!child.is_added());
}

void TestCore::url_handler_registration() {
    CoreFixture f;
    Tuvi* core = f.core();
    QStringList calls;
    const FuncRef a = FuncRef::make([&](const QVariant& u) { calls << L("a:") + u.toString(); });
    const FuncRef b = FuncRef::make([&](const QVariant& u) { calls << L("b:") + u.toString(); });
    QSignalSpy added(core, &Tuvi::url_handler_added);
    QVERIFY(core->register_url_handler(a, L("rfb"), L("Open using RFB client"), {}));
    QVERIFY(!core->register_url_handler(a, L("vjoy"), L("again"), {}));
    const FuncRef a_copy = a; // a copy is the same function
    QVERIFY(!core->register_url_handler(a_copy, L("other"), {}, {}));
    QVERIFY(core->register_url_handler(b, L("rfb"), L("second"), {}));
    QCOMPARE(added.size(), 2);
    const QVariantMap rec = added.at(0).at(0).toMap();
    QCOMPARE(rec.value(L("scheme")).toString(), L("rfb"));
    QCOMPARE(rec.value(L("desc")).toString(), L("Open using RFB client"));
    QVERIFY(FuncRef::from(rec.value(L("open_func"))) == a);
    QVERIFY(rec.contains(L("icon")));

    // Removal is announced while the record is still registered.
    int size_at_signal = -1;
    connect(core, &Tuvi::url_handler_removed, [&](const QVariantMap& r) {
        size_at_signal = int(core->get_url_handlers().size());
        QVERIFY(FuncRef::from(r.value(L("open_func"))) == a);
    });
    QSignalSpy removed(core, &Tuvi::url_handler_removed);
    QVERIFY(core->unregister_url_handler(a));
    QCOMPARE(size_at_signal, 2);
    QCOMPARE(core->get_url_handlers().size(), 1);
    QVERIFY(core->unregister_url_handler(a)); // unknown: true, silent
    QCOMPARE(removed.size(), 1);
    QVERIFY(core->open(L("rfb://h:1")));
    QCOMPARE(calls, QStringList{L("b:rfb://h:1")});
    // Once unregistered, the function may register again.
    QVERIFY(core->register_url_handler(a, L("rfb"), {}, {}));
}

void TestCore::open_scheme_rules_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("call"); // empty: open answers false
    QTest::newRow("rfb url") << L("rfb://10.0.0.2:1") << L("rfb1 rfb://10.0.0.2:1");
    QTest::newRow("bare scheme") << L("rfb") << L("rfb1 rfb");
    QTest::newRow("scheme and colon") << L("rfb:") << L("rfb1 rfb:");
    QTest::newRow("leading colon: whole url") << L(":x") << L("colon :x");
    QTest::newRow("leading colon, other") << L(":rfb") << QString();
    QTest::newRow("no handler") << L("vjoy://host") << QString();
    QTest::newRow("case-sensitive") << L("RFB://host") << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("colon later") << L("a:b:c") << QString();
}

void TestCore::open_scheme_rules() {
    QFETCH(QString, url);
    QFETCH(QString, call);
    CoreFixture f;
    QStringList calls;
    auto handler = [&](const char* tag) {
        return FuncRef::make([&calls, tag](const QVariant& u) {
            calls << QLatin1String(tag) + L(" ") + u.toString();
        });
    };
    QVERIFY(f.core()->register_url_handler(handler("rfb1"), L("rfb"), {}, {}));
    QVERIFY(f.core()->register_url_handler(handler("rfb2"), L("rfb"), {}, {}));
    QVERIFY(f.core()->register_url_handler(handler("colon"), L(":x"), {}, {}));
    QVERIFY(f.core()->register_url_handler(handler("a:b"), L("a:b"), {}, {}));
    QCOMPARE(f.core()->open(url), !call.isEmpty());
    QCOMPARE(calls, call.isEmpty() ? QStringList() : QStringList{call});
}

void TestCore::url_handler_service() {
    QTemporaryDir res;
    write(res.path(), L("h/my_handler.info"), "[url_handler]\n");
    write(res.path(), L("h/null_handler.info"), "[url_handler]\ndesc=x\n");
    write(res.path(), L("h/unregistered.info"), "[url_handler]\npath=h/none\n");
    tuvi::register_scenes();
    FakeHandler* made = nullptr;
    platform::SceneRegistry::add(L("h/my_handler"), [&made] { return made = new FakeHandler; });
    platform::SceneRegistry::add(L("h/null_handler"),
                                 [] { return static_cast<QObject*>(nullptr); });
    CoreFixture f(res.path());
    QVERIFY(made);
    QCOMPARE(made->parent(), f.core()->get_service(L("url_handler_service")));
    QCOMPARE(f.core()->get_url_handlers().size(), 1);
    QVERIFY(f.core()->open(L("fake:thing")));
    QCOMPARE(made->mOpened, QStringList{L("fake:thing")});
    QVERIFY(f.log_texts().filter(L("info file")).isEmpty());
}

void TestCore::listen_ports() {
    CoreFixture f;
    f.clear_log();
    Tuvi* core = f.core();
    QList<int> tried;
    int accept_from = 0;
    auto try_listen = [&](int port) {
        tried << port;
        return port >= accept_from ? 0 : 1;
    };
    QCOMPARE(core->listen(try_listen, Tuvi::PORT_TYPE_TCP), 22000);
    QCOMPARE(core->listen(try_listen, Tuvi::PORT_TYPE_TCP), 22001);
    tried.clear();
    QCOMPARE(core->listen(try_listen, Tuvi::PORT_TYPE_TCP), 22002);
    QCOMPARE(tried, QList<int>{22002});
    // UDP counts apart.
    QCOMPARE(core->listen(try_listen, Tuvi::PORT_TYPE_UDP), 22000);

    // Failing ports are skipped in rising order.
    tried.clear();
    accept_from = 22005;
    QCOMPARE(core->listen(try_listen, Tuvi::PORT_TYPE_TCP), 22005);
    QCOMPARE(tried, (QList<int>{22003, 22004, 22005}));

    // When every port fails the next port stays, so the same ports are tried again.
    tried.clear();
    accept_from = 1 << 30;
    QCOMPARE(core->listen(try_listen, Tuvi::PORT_TYPE_UDP), -2);
    QCOMPARE(tried.size(), Tuvi::LAST_LISTEN_PORT - 22001 + 1);
    QCOMPARE(tried.first(), 22001);
    QCOMPARE(tried.last(), 49151);
    accept_from = 0;
    QCOMPARE(core->listen(try_listen, Tuvi::PORT_TYPE_UDP), 22001);

    // The last port is handed out once; after it nothing is left.
    accept_from = 49151;
    QCOMPARE(core->listen(try_listen, Tuvi::PORT_TYPE_TCP), 49151);
    tried.clear();
    QCOMPARE(core->listen(try_listen, Tuvi::PORT_TYPE_TCP), -2);
    QVERIFY(tried.isEmpty());
    QVERIFY(f.log().isEmpty());
}

void TestCore::listen_errors() {
    CoreFixture f;
    f.clear_log();
    int calls = 0;
    auto try_listen = [&](int) {
        ++calls;
        return 0;
    };
    QCOMPARE(f.core()->listen(try_listen, 7), -1);
    QCOMPARE(f.core()->listen(try_listen, -1), -1);
    QCOMPARE(calls, 0);
    QCOMPARE(f.log_texts(), (QStringList{L("[rlib] listen(): Invalid port type: 7"),
                                         L("[rlib] listen(): Invalid port type: -1")}));
    QCOMPARE(f.log().first().source, f.core());
    QCOMPARE(f.core()->listen(try_listen, Tuvi::PORT_TYPE_UDP), 22000);
}

void TestCore::open_url_port() {
    CoreFixture f;
    QStringList opened;
    for (const char* scheme : {"5", "2.5", "rfb", "null"})
        QVERIFY(f.core()->register_url_handler(
            FuncRef::make([&](const QVariant& u) { opened << u.toString(); }),
            QLatin1String(scheme), {}, {}));
    auto* port =
        qobject_cast<data_router::InputPort*>(f.router()->get_input_port(L("tuvi/open(url)")));
    QVERIFY(port);
    QCOMPARE(platform::get_meta(port, L("data_type")).toString(), L("string"));
    QVERIFY(platform::has_meta(port, L("icon32")));
    port->put_data(QVariant());
    QVERIFY(opened.isEmpty());
    port->put_data(5);
    port->put_data(2.5);
    port->put_data(L("rfb://x:1"));
    QCOMPARE(opened, (QStringList{L("5"), L("2.5"), L("rfb://x:1")}));

    // Through a connection from an output port.
    auto* out = f.router()->add_output_port(L("src"));
    QVERIFY(f.router()->add_connection(out, port));
    out->put_data(L("rfb"));
    QCOMPARE(opened.last(), L("rfb"));
}

void TestCore::tmp_dir_name() {
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    CoreFixture f;
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const QString dir = f.core()->get_tmp_dir();
    const QRegularExpression re(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(f.data_dir()) + QStringLiteral("tmp/tuvi-(\\d+)-(\\d+)/")));
    const auto m = re.match(dir);
    QVERIFY2(m.hasMatch(), qPrintable(dir));
    QCOMPARE(m.captured(1).toLongLong(), QCoreApplication::applicationPid());
    QVERIFY(m.captured(2).toLongLong() >= before && m.captured(2).toLongLong() <= after);
    QVERIFY(!QFileInfo::exists(dir)); // named only
}

// What a run unpacked below its temporary folder goes with the core; a link in it
// is removed, not followed, and the rest of the data directory stays.
void TestCore::tmp_dir_removed_with_core() {
    QTemporaryDir outside;
    CoreFixture::write_file(outside.filePath(L("keep/file")), "kept");
    QString dir;
    QString data;
    bool tmp_left = true;
    bool etc_left = false;
    {
        CoreFixture f;
        dir = f.core()->get_tmp_dir();
        data = f.data_dir();
        CoreFixture::write_file(dir + L("quibhost3/quib_data/quib.js"), "x");
        CoreFixture::write_file(data + L("etc/saved.json"), "{}");
        QVERIFY(QFile::link(outside.filePath(L("keep")), dir + L("quibhost3/link")));
        QObject::connect(f.core(), &QObject::destroyed, [&] {
            tmp_left = QFileInfo::exists(dir);
            etc_left = QFileInfo::exists(data + L("etc/saved.json"));
        });
    }
    QVERIFY(!tmp_left);
    QVERIFY(etc_left);
    QVERIFY(QFileInfo::exists(outside.filePath(L("keep/file"))));
}

void TestCore::node_icons_registered() {
    CoreFixture f(tuvi_test::source_path(L("resources")));
    auto icon = [](const char* name) {
        return platform::load_icon(L("tuvi/icons/") + QLatin1String(name) + L(".svg"), 32);
    };
    data_router::DataRouter* router = f.router();
    router->add_output_port(L("localhost/android/clipboard/text"));
    router->add_input_port(L("localhost/windows/x"));
    QVERIFY(!icon("tuvi").isNull());
    QCOMPARE(router->get_node_icon(router->get_input_port(L("tuvi")), 32), icon("tuvi"));
    QCOMPARE(router->get_node_icon(router->get_output_port(L("localhost")), 32),
             icon(platform::model_name() == L("GenericDevice") ? "generic_device" : "smartphone"));
    QCOMPARE(router->get_node_icon(router->get_output_port(L("localhost/android")), 32),
             icon("android"));
    QCOMPARE(router->get_node_icon(router->get_input_port(L("localhost/windows")), 32),
             icon("windows"));
    auto* open_port = router->get_input_port(L("tuvi/open(url)"));
    QCOMPARE(router->get_node_icon(open_port, 32), icon("open"));
}

void TestCore::log_levels_and_canvas_input() {
    CoreFixture f;
    f.clear_log();
    QObject src;
    f.core()->log_debug(&src, L("d"));
    f.core()->log_notice(&src, QVariantList{L("a"), 1});
    f.core()->log_error(nullptr, L("e"));
    QCOMPARE(f.log().size(), 3);
    QCOMPARE(f.log()[0].level, L("debug"));
    QCOMPARE(f.log()[0].source, &src);
    QCOMPARE(f.log()[1].level, L("notice"));
    QCOMPARE(f.log()[1].content, QVariant(QVariantList{L("a"), 1}));
    QCOMPARE(f.log()[2].level, L("error"));

    QObject member;
    const QString group = f.core()->canvas_input_group(&member);
    QVERIFY(QRegularExpression(QStringLiteral("^_canvas_input\\d+$")).match(group).hasMatch());
    f.core()->enable_canvas_input(&member);
    QVERIFY(platform::is_in_group(&member, group));
    f.core()->disable_canvas_input(&member);
    QVERIFY(!platform::is_in_group(&member, group));
}

void TestCore::startup_spawns_modules_in_order() {
    QTemporaryDir res;
    QStringList expected;
    for (const QString& name : tuvi::Startup::MODULES) {
        if (name == QLatin1String("pointer_io_ports"))
            continue; // not installed: logged, the others still start
        // One of them is found through the "_module" fallback.
        const QString file = name == QLatin1String("oru_widgets") ? name + L("_module") : name;
        write(res.path(), L("mods/") + file + L(".info"),
              "[module]\npath=/mods/" + name.toUtf8() + '\n');
        platform::register_scene<FakeModule>(L("mods/") + name);
        expected << QStringLiteral("/root/tuvi/modules/%1/%2").arg(expected.size() + 1).arg(file);
    }
    tuvi::register_scenes();
    CoreFixture f(res.path());
    f.clear_log();
    QCOMPARE(tuvi::Startup::MODULES,
             (QStringList{L("host_clipboard_io_ports"), L("host_sensors_io_ports"),
                          L("host_joysticks_io_ports"), L("pointer_io_ports"), L("oru_widgets"),
                          L("io_ports_connector"), L("widget_panels"), L("widget_grid"),
                          L("virtual_gamepads"), L("remote_connector")}));
    QObject* startup = platform::SceneRegistry::instance(L("tuvi/startup"));
    QVERIFY(startup);
    QPointer<QObject> guard = startup;
    startup->setParent(f.root());
    platform::make_ready(startup);
    QCOMPARE(ready_log(), expected);
    QCOMPARE(f.log_texts(), QStringList{L("spawn_module(): Unknown module: pointer_io_ports")});
    // It removes itself.
    QVERIFY(!startup->parent());
    f.engine().step_frame();
    QVERIFY(guard.isNull());
}

void TestCore::command_line_urls_without_handler() {
    CoreFixture f;
    int opened = 0;
    const auto open = platform::FuncRef::make([&opened](const QVariant&) { ++opened; });
    QVERIFY(f.core()->register_url_handler(open, L("vjoy"), L("Open using vJoy client"), {}));
    f.clear_log();
    const QStringList unhandled = tuvi::open_command_line_urls(
        f.core(), {L("rfb://127.0.0.1:0"), L("vjoy://h:1"), L("nothing")});
    QCOMPARE(opened, 1);
    QCOMPARE(unhandled, (QStringList{L("tuvi: no handler for URL rfb://127.0.0.1:0"),
                                     L("tuvi: no handler for URL nothing")}));
    QCOMPARE(f.log_texts(), (QStringList{L("no handler for URL rfb://127.0.0.1:0"),
                                         L("no handler for URL nothing")}));
    QCOMPARE(f.log().first().source, f.core());
}

QTEST_MAIN(TestCore)
#include "tst_core.moc"
