#include "io_ports_connector/connection_item.h"
#include "io_ports_connector/io_ports_connector.h"
#include "io_ports_connector/io_ports_connector_gui.h"
#include "io_ports_connector/io_ports_connector_module.h"
#include "platform/end.h"
#include "platform/node.h"
#include "platform/scene_registry.h"
#include "support/core_fixture.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace tuvi_test;
using io_ports_connector::ConnectionItem;
using io_ports_connector::IoPortsConnectorGui;
using io_ports_connector::IoPortsConnectorModule;

namespace {

const QString OUT = QStringLiteral("src/value");
const QString IN = QStringLiteral("dst/value");

QByteArray conf(const QByteArray& connections) {
    return "{\"version\":0,\"connections\":[" + connections + "]}";
}

// Members in the order the connector writes them.
QByteArray entry(const QString& out, const QString& in, bool disabled = false) {
    return QStringLiteral("{\"disabled\":%3,\"input\":\"%2\",\"output\":\"%1\"}")
        .arg(out, in, disabled ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The markings an item shows, as "output/input/connection" words.
QString markings(const ConnectionItem* item) {
    auto shown = [item](const QString& path) {
        auto* w = item->findChild<QWidget*>(path.section(QLatin1Char('/'), 0, 0),
                                            Qt::FindDirectChildrenOnly);
        auto* mark = w ? w->findChild<QWidget*>(path.section(QLatin1Char('/'), 1),
                                                Qt::FindDirectChildrenOnly)
                       : nullptr;
        return mark && !mark->isHidden();
    };
    QStringList words;
    for (const QString& side :
         {QStringLiteral("output_port_icon"), QStringLiteral("input_port_icon")}) {
        const bool existing = shown(side + QStringLiteral("/existing"));
        const bool missing = shown(side + QStringLiteral("/missing"));
        words << (existing == missing ? QStringLiteral("?")
                  : existing          ? QStringLiteral("existing")
                                      : QStringLiteral("missing"));
    }
    QStringList conn;
    for (const QString& m :
         {QStringLiteral("active"), QStringLiteral("inactive"), QStringLiteral("disabled")})
        if (shown(QStringLiteral("connection_icon/") + m))
            conn << m;
    words << conn.join(QLatin1Char('+'));
    return words.join(QLatin1Char('/'));
}

// The list as "output->input" texts, " (disabled)" marking disabled items.
QStringList listed(const IoPortsConnectorGui* gui) {
    QStringList out;
    for (const ConnectionItem* item : gui->items())
        out << item->key() +
                   (item->is_connection_disabled() ? QStringLiteral(" (disabled)") : QString());
    return out;
}

// A core on the repository's resources with the connector's saved file written
// before the module starts.
struct World {
    explicit World(const QByteArray& saved = {}) {
        // Only what the connector logs counts (the core misses services of
        // other subsystems in this test).
        fx.clear_log();
        if (!saved.isNull())
            CoreFixture::write_file(conf_path(), saved);
    }
    QString conf_path() const {
        return fx.data_dir() + QStringLiteral("etc/io_ports_connector.conf");
    }
    IoPortsConnectorModule* spawn() {
        module = qobject_cast<IoPortsConnectorModule*>(
            fx.core()->spawn_module(QStringLiteral("io_ports_connector")));
        return module;
    }
    IoPortsConnectorGui* gui() const { return module ? module->gui() : nullptr; }
    data_router::DataRouter* router() const { return fx.router(); }
    bool connected() const { return router()->has_connection(OUT, IN); }

    CoreFixture fx{source_path(QStringLiteral("resources"))};
    IoPortsConnectorModule* module = nullptr;
};

} // namespace

class TstIoPortsConnector : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void module_adds_its_task();
    void startup_spawns_it_in_its_place();
    void saved_connection_is_made_when_both_ports_exist_data();
    void saved_connection_is_made_when_both_ports_exist();
    void disabled_connection_is_listed_but_not_made();
    void markings_follow_the_router();
    void connections_made_elsewhere_are_listed();
    void same_pair_is_listed_once();
    void remove_drops_the_connection_made_elsewhere_too();
    void save_and_load_round_trip();
    void save_empty_list();
    void unwritable_file_is_reported();
    void bad_files_load_what_they_can_data();
    void bad_files_load_what_they_can();
    void ending_module_keeps_connections_and_stops_following();
    void long_paths_are_cut_in_the_middle();
};

void TstIoPortsConnector::initTestCase() {
    tuvi::register_scenes();
    io_ports_connector::register_scenes();
}

void TstIoPortsConnector::module_adds_its_task() {
    World w;
    QVERIFY(w.spawn());
    const QVariantMap p = w.fx.core()->get_task_properties(w.module->task_id()).toMap();
    QCOMPARE(p.value(QStringLiteral("name")).toString(), QStringLiteral("I/O Ports Connector"));
    QCOMPARE(p.value(QStringLiteral("canvas")).value<QObject*>(),
             static_cast<QObject*>(w.module->canvas()));
    QVERIFY(!p.value(QStringLiteral("icon")).value<QImage>().isNull());
    QCOMPARE(platform::find_node(w.module, QStringLiteral("canvas")),
             static_cast<QObject*>(w.module->canvas()));
    QCOMPARE(w.module->canvas()->content(), static_cast<QWidget*>(w.gui()));
    QCOMPARE(w.gui()->objectName(), QStringLiteral("io_ports_connector_gui"));
    for (const QString& b :
         {QStringLiteral("add_connection_button"), QStringLiteral("toggle_connection_button"),
          QStringLiteral("remove_connection_button"), QStringLiteral("save_button")})
        QVERIFY2(platform::find_node(w.gui(), QStringLiteral("buttons/") + b), qPrintable(b));
    QVERIFY(platform::find_node(w.gui(), QStringLiteral("items_container/items")));
    QVERIFY(w.fx.log_texts().isEmpty());

    // Ending the module takes its task.
    const int id = w.module->task_id();
    platform::end(w.module);
    QVERIFY(w.fx.core()->get_task_properties(id).isNull());
}

void TstIoPortsConnector::startup_spawns_it_in_its_place() {
    World w;
    // Other start-up modules described in the resources are stand-ins here.
    const QVariantMap info = w.fx.core()->get_module_info();
    QStringList described;
    QStringList stand_ins;
    for (const QString& name : tuvi::Startup::MODULES) {
        // A module is described under its name or its name with "_module".
        const QString key = info.contains(name) ? name : name + QStringLiteral("_module");
        if (info.contains(key)) {
            described << key;
            const QString scene = info.value(key).toMap().value(QStringLiteral("path")).toString();
            if (name != QLatin1String("io_ports_connector")) {
                platform::SceneRegistry::add(scene, [] { return new QObject; });
                stand_ins << scene;
            }
        }
    }
    QVERIFY(described.contains(QStringLiteral("io_ports_connector")));
    QObject* startup = platform::SceneRegistry::instance(QStringLiteral("tuvi/startup"));
    QVERIFY(startup);
    startup->setParent(w.fx.root());
    platform::make_ready(startup);
    // Spawned in the start-up order, one holder each.
    QStringList spawned;
    const auto modules = w.fx.core()->get_modules();
    for (int id = 1; id <= modules.size(); ++id)
        spawned << modules.value(QString::number(id))->objectName();
    QCOMPARE(spawned, described);
    QVERIFY(qobject_cast<IoPortsConnectorModule*>(modules.value(
        QString::number(described.indexOf(QStringLiteral("io_ports_connector")) + 1))));
    // The start-up modules that do not exist yet are reported and skipped.
    QStringList unknown;
    for (const QString& name : tuvi::Startup::MODULES)
        if (!described.contains(name) && !described.contains(name + QStringLiteral("_module")))
            unknown << QStringLiteral("spawn_module(): Unknown module: ") + name;
    QCOMPARE(w.fx.log_texts(), unknown);
    for (const QString& scene : stand_ins)
        platform::SceneRegistry::remove(scene);
}

void TstIoPortsConnector::saved_connection_is_made_when_both_ports_exist_data() {
    QTest::addColumn<bool>("output_before");
    QTest::addColumn<bool>("input_before");
    QTest::addColumn<bool>("output_first"); // of the ports added after the start
    QTest::newRow("both before the start") << true << true << true;
    QTest::newRow("output before, input after") << true << false << true;
    QTest::newRow("input before, output after") << false << true << true;
    QTest::newRow("both after, output first") << false << false << true;
    QTest::newRow("both after, input first") << false << false << false;
}

void TstIoPortsConnector::saved_connection_is_made_when_both_ports_exist() {
    QFETCH(bool, output_before);
    QFETCH(bool, input_before);
    QFETCH(bool, output_first);
    World w(conf(entry(OUT, IN)));
    auto* r = w.router();
    data_router::OutputPort* out = nullptr;
    data_router::InputPort* in = nullptr;
    if (output_before)
        out = r->add_output_port(OUT, 7);
    if (input_before)
        in = r->add_input_port(IN);
    QVERIFY(w.spawn());
    QCOMPARE(listed(w.gui()), QStringList{OUT + QStringLiteral("->") + IN});
    ConnectionItem* item = w.gui()->items().first();
    QCOMPARE(w.connected(), output_before && input_before);

    auto add_output = [&] { out = r->add_output_port(OUT, 7); };
    auto add_input = [&] { in = r->add_input_port(IN); };
    QList<std::function<void()>> later;
    if (!output_before)
        later << add_output;
    if (!input_before)
        later << add_input;
    if (!output_first)
        std::reverse(later.begin(), later.end());
    for (qsizetype i = 0; i < later.size(); ++i) {
        QVERIFY(!w.connected());
        QCOMPARE(markings(item).section(QLatin1Char('/'), 2), QStringLiteral("inactive"));
        later[i]();
    }
    // Made the moment the second port appeared, carrying the output's value.
    QVERIFY(w.connected());
    QCOMPARE(markings(item), QStringLiteral("existing/existing/active"));
    QCOMPARE(in->get_data(), QVariant(7));
    out->put_data(8);
    QCOMPARE(in->get_data(), QVariant(8));
    // The saved file is not rewritten by the start.
    QCOMPARE(read_all(w.conf_path()), conf(entry(OUT, IN)));
}

void TstIoPortsConnector::disabled_connection_is_listed_but_not_made() {
    World w(conf(entry(OUT, IN, true)));
    QVERIFY(w.spawn());
    ConnectionItem* item = w.gui()->items().value(0);
    QVERIFY(item);
    QVERIFY(item->is_connection_disabled());
    QCOMPARE(markings(item), QStringLiteral("missing/missing/disabled"));
    auto* out = w.router()->add_output_port(OUT, 3);
    auto* in = w.router()->add_input_port(IN);
    QVERIFY(!w.connected());
    QVERIFY(!in->get_data().isValid());
    QCOMPARE(markings(item), QStringLiteral("existing/existing/disabled"));

    // Enabling makes it at once; disabling again removes it.
    item->toggle_connection_disabled();
    QVERIFY(w.connected());
    QCOMPARE(in->get_data(), QVariant(3));
    QCOMPARE(markings(item), QStringLiteral("existing/existing/active"));
    item->toggle_connection_disabled();
    QVERIFY(!w.connected());
    QCOMPARE(markings(item), QStringLiteral("existing/existing/disabled"));
    out->put_data(4);
    QCOMPARE(in->get_data(), QVariant(3));

    // A disabled item does nothing when asked to connect.
    item->activate_connection();
    QVERIFY(!w.connected());
}

void TstIoPortsConnector::markings_follow_the_router() {
    World w(conf(entry(OUT, IN)));
    QVERIFY(w.spawn());
    ConnectionItem* item = w.gui()->items().first();
    auto* r = w.router();
    QCOMPARE(markings(item), QStringLiteral("missing/missing/inactive"));
    auto* out = r->add_output_port(OUT);
    QCOMPARE(markings(item), QStringLiteral("existing/missing/inactive"));
    auto* in = r->add_input_port(IN);
    QCOMPARE(markings(item), QStringLiteral("existing/existing/active"));

    // A connection removed elsewhere keeps its item, inactive; made again, active.
    r->remove_connection(out, in);
    QCOMPARE(listed(w.gui()).size(), 1);
    QCOMPARE(markings(item), QStringLiteral("existing/existing/inactive"));
    r->add_connection(out, in);
    QCOMPARE(markings(item), QStringLiteral("existing/existing/active"));

    // A port that goes shows as missing; when it comes back the connection is made again.
    r->remove_port(in);
    QCOMPARE(markings(item), QStringLiteral("existing/missing/inactive"));
    w.fx.engine().flush_end_of_frame();
    in = r->add_input_port(IN);
    QCOMPARE(markings(item), QStringLiteral("existing/existing/active"));
    r->remove_port(out);
    QCOMPARE(markings(item), QStringLiteral("missing/existing/inactive"));
    QCOMPARE(listed(w.gui()), QStringList{OUT + QStringLiteral("->") + IN});
}

void TstIoPortsConnector::connections_made_elsewhere_are_listed() {
    World w;
    auto* r = w.router();
    auto* a = r->add_output_port(QStringLiteral("a/x"));
    auto* b = r->add_input_port(QStringLiteral("b/y"));
    auto* c = r->add_input_port(QStringLiteral("c/z"));
    r->add_connection(a, b); // before the connector started
    QVERIFY(w.spawn());
    r->add_connection(a, c); // after
    QCOMPARE(listed(w.gui()),
             (QStringList{QStringLiteral("a/x->b/y"), QStringLiteral("a/x->c/z")}));
    for (ConnectionItem* item : w.gui()->items())
        QCOMPARE(markings(item), QStringLiteral("existing/existing/active"));
}

void TstIoPortsConnector::same_pair_is_listed_once() {
    World w(conf(entry(OUT, IN) + ',' + entry(OUT, IN, true)));
    QVERIFY(w.spawn());
    // The first of two equal entries wins.
    QCOMPARE(listed(w.gui()), QStringList{OUT + QStringLiteral("->") + IN});
    ConnectionItem* first = w.gui()->items().first();
    QCOMPARE(w.gui()->add_item(OUT, IN), first);
    auto* out = w.router()->add_output_port(OUT);
    auto* in = w.router()->add_input_port(IN);
    QCOMPARE(w.gui()->add_item(QVariant::fromValue<QObject*>(out),
                               QVariant::fromValue<QObject*>(in), true),
             first);
    QVERIFY(!first->is_connection_disabled());
    QCOMPARE(w.gui()->items().size(), 1);
    // Pairs whose texts read alike are told apart.
    QVERIFY(w.gui()->add_item(QStringLiteral("a->b"), QStringLiteral("c")));
    QVERIFY(w.gui()->add_item(QStringLiteral("a"), QStringLiteral("b->c")));
    QCOMPARE(w.gui()->items().size(), 3);
    QCOMPARE(w.gui()->item(QStringLiteral("a"), QStringLiteral("b->c"))->get_output_port_path(),
             QStringLiteral("a"));
    // Nothing that names no port of the router becomes an item.
    QVERIFY(!w.gui()->add_item(QString(), IN));
    QVERIFY(!w.gui()->add_item(QVariant::fromValue<QObject*>(w.fx.root()), IN));
    QCOMPARE(w.gui()->items().size(), 3);
}

void TstIoPortsConnector::remove_drops_the_connection_made_elsewhere_too() {
    World w;
    QVERIFY(w.spawn());
    auto* r = w.router();
    auto* out = r->add_output_port(OUT, 1);
    auto* in = r->add_input_port(IN);
    auto* other = r->add_input_port(QStringLiteral("other/in"));
    r->add_connection(out, in);
    r->add_connection(out, other);
    QCOMPARE(w.gui()->items().size(), 2);
    IoPortsConnectorGui* gui = w.gui();
    QPointer<ConnectionItem> item = gui->item(OUT, IN);
    item->click();
    QCOMPARE(gui->selected_item(), item.data());
    QVERIFY(item->isChecked());
    // Pressing another item releases the first.
    gui->item(OUT, QStringLiteral("other/in"))->click();
    QVERIFY(!item->isChecked());
    item->click();
    QVERIFY(!gui->item(OUT, QStringLiteral("other/in"))->isChecked());

    gui->remove_connection();
    QVERIFY(!w.connected());
    QVERIFY(r->has_connection(OUT, QStringLiteral("other/in")));
    QCOMPARE(listed(gui), QStringList{OUT + QStringLiteral("->other/in")});
    QVERIFY(!gui->selected_item());
    QVERIFY(!gui->item(OUT, IN));
    w.fx.engine().flush_end_of_frame();
    QVERIFY(item.isNull());
    // Nothing selected: toggle and remove do nothing.
    gui->remove_connection();
    gui->toggle_connection();
    QCOMPARE(gui->items().size(), 1);
    QVERIFY(r->has_connection(OUT, QStringLiteral("other/in")));
    // The removed pair can be listed again.
    r->add_connection(out, in);
    QCOMPARE(gui->items().size(), 2);
}

void TstIoPortsConnector::save_and_load_round_trip() {
    QByteArray saved;
    {
        World w(conf(entry(QStringLiteral("gone/out"), QStringLiteral("gone/in"))));
        QVERIFY(w.spawn());
        auto* r = w.router();
        r->add_output_port(OUT);
        r->add_input_port(IN);
        r->add_input_port(QStringLiteral("b/in"));
        w.gui()->add_item(OUT, IN)->activate_connection();
        w.gui()->add_item(OUT, QStringLiteral("b/in"), true)->activate_connection();
        QVERIFY(w.gui()->save());
        QVERIFY(w.gui()->status_label()->text().contains(QLatin1String("Saved")));
        saved = read_all(w.conf_path());
        QVERIFY(w.fx.log_texts().isEmpty());
    }
    QCOMPARE(saved, conf(entry(QStringLiteral("gone/out"), QStringLiteral("gone/in")) + ',' +
                         entry(OUT, IN) + ',' + entry(OUT, QStringLiteral("b/in"), true)));
    // The next run, ports published after the start.
    World w(saved);
    QVERIFY(w.spawn());
    QCOMPARE(listed(w.gui()),
             (QStringList{QStringLiteral("gone/out->gone/in"), OUT + QStringLiteral("->") + IN,
                          OUT + QStringLiteral("->b/in (disabled)")}));
    w.router()->add_input_port(QStringLiteral("b/in"));
    w.router()->add_input_port(IN);
    w.router()->add_output_port(OUT);
    QVERIFY(w.connected());
    QVERIFY(!w.router()->has_connection(OUT, QStringLiteral("b/in")));
    QCOMPARE(markings(w.gui()->items().first()), QStringLiteral("missing/missing/inactive"));
}

void TstIoPortsConnector::save_empty_list() {
    World w;
    QVERIFY(w.spawn());
    QVERIFY(!QFile::exists(w.conf_path()));
    QVERIFY(w.gui()->save());
    QCOMPARE(read_all(w.conf_path()), QByteArray("{\"version\":0,\"connections\":[]}"));
}

void TstIoPortsConnector::unwritable_file_is_reported() {
    World w;
    QVERIFY(QDir().mkpath(w.conf_path() + QStringLiteral("/blocker")));
    QVERIFY(w.spawn());
    w.gui()->add_item(OUT, IN);
    QVERIFY(!w.gui()->save());
    const QStringList errors = w.fx.log_texts();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QStringLiteral("save(): Unable to write ") + w.conf_path() +
                                  QStringLiteral(": ")),
             qPrintable(errors[0]));
    QVERIFY(
        errors[0].size() >
        (QStringLiteral("save(): Unable to write ") + w.conf_path() + QStringLiteral(": ")).size());
    QCOMPARE(w.fx.log().first().source, static_cast<QObject*>(w.gui()));
    QVERIFY(w.gui()->status_label()->text().startsWith(QStringLiteral("Not saved: ")));
    QVERIFY(!w.gui()->status_label()->isHidden());
    QVERIFY(QDir(w.conf_path() + QStringLiteral("/blocker")).exists());
}

void TstIoPortsConnector::bad_files_load_what_they_can_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");
    const QByteArray ab = entry(QStringLiteral("a"), QStringLiteral("b"));
    const QByteArray cd = entry(QStringLiteral("c"), QStringLiteral("d"));
    const QStringList only_ab{QStringLiteral("a->b")};
    QTest::newRow("empty") << QByteArray("") << QStringList();
    QTest::newRow("not JSON") << QByteArray("connections: a -> b") << QStringList();
    QTest::newRow("top level is a list") << QByteArray("[" + ab + "]") << QStringList();
    QTest::newRow("version 1") << QByteArray("{\"version\":1,\"connections\":[" + ab + "]}")
                               << QStringList();
    QTest::newRow("version as text")
        << QByteArray("{\"version\":\"0\",\"connections\":[" + ab + "]}") << QStringList();
    QTest::newRow("no version") << QByteArray("{\"connections\":[" + ab + "]}") << QStringList();
    QTest::newRow("huge version") << QByteArray("{\"version\":1e999,\"connections\":[" + ab + "]}")
                                  << QStringList();
    QTest::newRow("version 0.0") << QByteArray("{\"version\":0.0,\"connections\":[" + ab + "]}")
                                 << only_ab;
    QTest::newRow("connections is an object")
        << QByteArray("{\"version\":0,\"connections\":" + ab + "}") << QStringList();
    QTest::newRow("no connections") << QByteArray("{\"version\":0}") << QStringList();
    QTest::newRow("entries that are no objects")
        << conf("1,\"a->b\",null,[],true," + ab) << only_ab;
    QTest::newRow("members missing or not text")
        << conf("{\"input\":\"b\",\"disabled\":false},{\"output\":\"a\",\"disabled\":false},"
                "{\"output\":7,\"input\":\"b\",\"disabled\":false},{\"output\":\"a\",\"input\":["
                "\"b\"]},"
                "{\"output\":\"\",\"input\":\"b\"}," +
                ab)
        << only_ab;
    QTest::newRow("disabled absent or not a boolean")
        << conf("{\"output\":\"a\",\"input\":\"b\"},{\"output\":\"c\",\"input\":\"d\",\"disabled\":"
                "\"true\"},"
                "{\"output\":\"c\",\"input\":\"d\",\"disabled\":1},{\"output\":\"c\",\"input\":"
                "\"d\",\"disabled\":null}")
        << only_ab;
    QTest::newRow("unknown members")
        << conf("{\"output\":\"a\",\"input\":\"b\",\"disabled\":true,\"colour\":{\"x\":[1]}}")
        << QStringList{QStringLiteral("a->b (disabled)")};
    QTest::newRow("cut inside the second entry") << conf(ab + ',' + cd).chopped(20) << only_ab;
    QTest::newRow("cut after the list")
        << conf(ab + ',' + cd).chopped(1)
        << QStringList{QStringLiteral("a->b"), QStringLiteral("c->d")};
    QTest::newRow("cut after the version") << QByteArray("{\"version\":0,\"conne") << QStringList();
    QTest::newRow("garbage in the middle") << conf(ab + ",@@@," + cd) << only_ab;
    QTest::newRow("trailing comma") << conf(ab + ',') << only_ab;
    QTest::newRow("garbage after the object") << QByteArray(conf(ab) + "}}]]") << only_ab;
    QTest::newRow("deep nesting after an entry")
        << QByteArray("{\"version\":0,\"connections\":[" + ab +
                      ",{\"x\":" + QByteArray(100000, '['))
        << only_ab;
    QTest::newRow("deep nesting closed")
        << QByteArray(conf(ab + ",{\"x\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + '}'))
        << only_ab;
    QTest::newRow("deep nesting alone") << QByteArray(200000, '{') << QStringList();
    QTest::newRow("bytes that are not UTF-8")
        << conf(ab + ",{\"output\":\"\xff\xfe\xc3\",\"input\":\"d\",\"disabled\":false}")
        << only_ab;
    QTest::newRow("a NUL byte") << QByteArray(conf(ab) + QByteArray(1, '\0') + cd) << only_ab;
}

void TstIoPortsConnector::bad_files_load_what_they_can() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    World w(text);
    QVERIFY(w.spawn());
    QCOMPARE(listed(w.gui()), expected);
    // Nothing is made of what was not loaded, and the file is left as it was.
    w.router()->add_output_port(QStringLiteral("a"));
    w.router()->add_input_port(QStringLiteral("b"));
    QCOMPARE(w.router()->has_connection(QStringLiteral("a"), QStringLiteral("b")),
             expected.contains(QStringLiteral("a->b")));
    QCOMPARE(read_all(w.conf_path()), text);
    QVERIFY(w.fx.log_texts().isEmpty());
}

void TstIoPortsConnector::ending_module_keeps_connections_and_stops_following() {
    World w(conf(entry(OUT, IN)));
    QVERIFY(w.spawn());
    QPointer<IoPortsConnectorGui> gui = w.gui();
    w.router()->add_output_port(OUT);
    auto* in = w.router()->add_input_port(IN);
    platform::end(w.module);
    // Connections live in the router; the connector no longer follows it.
    QVERIFY(w.connected());
    w.router()->remove_port(in);
    w.router()->add_input_port(IN);
    QVERIFY(!w.connected());
    w.fx.engine().flush_end_of_frame();
    QVERIFY(gui.isNull());
    w.router()->add_input_port(QStringLiteral("late/in"));
}

void TstIoPortsConnector::long_paths_are_cut_in_the_middle() {
    const QString long_path =
        QStringLiteral("localhost/joysticks/A Controller With A Rather Long Name[0]/button12");
    ConnectionItem item;
    item.initialize(long_path, QStringLiteral("dst/value"), false);
    item.resize(320, ConnectionItem::HEIGHT);
    item.show();
    QCoreApplication::processEvents();
    auto* out =
        item.findChild<io_ports_connector::PathLabel*>(QStringLiteral("output_port_path_label"));
    auto* in =
        item.findChild<io_ports_connector::PathLabel*>(QStringLiteral("input_port_path_label"));
    QVERIFY(out && in);
    QCOMPARE(out->text(), long_path);
    QCOMPARE(out->toolTip(), long_path);
    const QString shown = out->shown_text();
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY(shown.startsWith(QLatin1String("localhost/")));
    QVERIFY(shown.endsWith(QLatin1String("/button12")));
    QVERIFY(out->fontMetrics().horizontalAdvance(shown) <= out->contentsRect().width());
    QCOMPARE(in->shown_text(), QStringLiteral("dst/value"));
    // Wide enough again: the whole path.
    item.resize(1200, ConnectionItem::HEIGHT);
    QCoreApplication::processEvents();
    QCOMPARE(out->shown_text(), long_path);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TstIoPortsConnector tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_io_ports_connector.moc"
