#include "data_router/data_router.h"
#include "data_router/port_handle.h"
#include "platform/engine.h"
#include "platform/groups.h"
#include "platform/icons.h"
#include "platform/meta.h"
#include "platform/resource_tree.h"
#include "support/core_fixture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using data_router::DataRouter;
using data_router::InputPort;
using data_router::OutputPort;

namespace {

QImage builtin(const char* name) {
    return platform::load_icon(
        QStringLiteral("data_router/icons/") + QLatin1String(name) + QStringLiteral(".svg"), 32);
}

QString L(const char* s) {
    return QString::fromUtf8(s);
}

QImage solid(QColor color, int size = 32) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(color);
    return img;
}

// Counts the values an input port signals.
struct Listener {
    QList<QVariantList> calls;
    explicit Listener(InputPort* port) {
        QObject::connect(port, &InputPort::data_changed,
                         [this](const QVariant& o, const QVariant& n) {
                             calls.append({o, n});
                         });
    }
};

} // namespace

class TestDataRouter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void add_port_paths_data();
    void add_port_paths();
    void add_port_at_taken_path();
    void remove_port_prunes_path_objects();
    void input_put_data_always_signals();
    void connect_resends_stored_value();
    void duplicate_connection();
    void connection_arguments_data();
    void connection_arguments();
    void remove_connection();
    void listings_in_tree_order();
    void values_travel_along_chains();
    void latest_value_wins_when_put_again_during_delivery();
    void listener_changes_connections_during_delivery();
    void access_data_refreshes();
    void put_if_changed_data();
    void put_if_changed();
    void removed_port_gets_no_values();
    void node_icons_data();
    void node_icons();
    void creation_notices();
    void port_handle_removes_its_port();

private:
    std::unique_ptr<platform::Engine> mEngine;
    std::unique_ptr<QObject> mRoot;
    DataRouter* mRouter = nullptr;
};

void TestDataRouter::initTestCase() {
    platform::ResourceTree::set_root(tuvi_test::source_path(QStringLiteral("resources")));
    QVERIFY(!builtin("port").isNull());
}

void TestDataRouter::init() {
    mEngine = std::make_unique<platform::Engine>(platform::Engine::ClockKind::Test);
    mRoot = std::make_unique<QObject>();
    mRoot->setObjectName(QStringLiteral("root"));
    mRouter = new DataRouter(mRoot.get());
    QCOMPARE(data_router::router(), mRouter);
}

void TestDataRouter::cleanup() {
    mRoot.reset();
    mEngine->flush_end_of_frame();
    mEngine.reset();
}

void TestDataRouter::add_port_paths_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("stored"); // null: no port is made
    for (int kind : {data_router::PORT_TYPE_INPUT, data_router::PORT_TYPE_OUTPUT}) {
        const char* k = kind == data_router::PORT_TYPE_INPUT ? "input: " : "output: ";
        auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QLatin1String(k) + QLatin1String(name)));
        };
        row("plain") << kind << QStringLiteral("pointer/pos/x") << QStringLiteral("pointer/pos/x");
        row("colons") << kind << QStringLiteral("host:5900/a:b") << QStringLiteral("host_5900/a_b");
        row("empty segments") << kind << QStringLiteral("/tuvi//open(url)/")
                              << QStringLiteral("tuvi/open(url)");
        row("one segment") << kind << QStringLiteral("solo") << QStringLiteral("solo");
        row("only slashes") << kind << QStringLiteral("///") << QString();
        row("empty") << kind << QString() << QString();
    }
}

void TestDataRouter::add_port_paths() {
    QFETCH(int, kind);
    QFETCH(QString, requested);
    QFETCH(QString, stored);
    const bool input = kind == data_router::PORT_TYPE_INPUT;
    QSignalSpy added(mRouter, input ? SIGNAL(input_port_added(data_router::InputPort*))
                                    : SIGNAL(output_port_added(data_router::OutputPort*)));
    QObject* port = input ? static_cast<QObject*>(mRouter->add_input_port(requested, 3))
                          : static_cast<QObject*>(mRouter->add_output_port(requested, 3));
    auto get = [&](const QString& p) {
        return input ? mRouter->get_input_port(p) : mRouter->get_output_port(p);
    };
    if (stored.isNull()) {
        QVERIFY(!port);
        QCOMPARE(added.size(), 0);
        QVERIFY(mRouter->input_root()->children().isEmpty());
        QVERIFY(mRouter->output_root()->children().isEmpty());
        return;
    }
    QVERIFY(port);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).at(0).value<QObject*>(), port);
    QCOMPARE(get(stored), port);
    QVERIFY(input ? mRouter->has_input_port(stored) : mRouter->has_output_port(stored));
    // Lookups use the path unchanged.
    if (requested != stored)
        QVERIFY(!get(requested));
    // The other tree is untouched.
    QVERIFY(!(input ? mRouter->get_output_port(stored) : mRouter->get_input_port(stored)));
    if (input) {
        auto* in = qobject_cast<InputPort*>(port);
        QCOMPARE(in->get_port_path(), stored);
        QCOMPARE(in->get_port_type(), data_router::PORT_TYPE_INPUT);
        QCOMPARE(in->get_data().toInt(), 3);
        QCOMPARE(mRouter->input_node_to_port_path(in), stored);
        QVERIFY(platform::is_in_group(in, QStringLiteral("data_router_input_ports")));
    } else {
        auto* out = qobject_cast<OutputPort*>(port);
        QCOMPARE(out->get_port_path(), stored);
        QCOMPARE(out->get_port_type(), data_router::PORT_TYPE_OUTPUT);
        QCOMPARE(out->get_data().toInt(), 3);
        QCOMPARE(mRouter->output_node_to_port_path(out), stored);
        QVERIFY(platform::is_in_group(out, QStringLiteral("data_router_output_ports")));
    }
}

void TestDataRouter::add_port_at_taken_path() {
    InputPort* in = mRouter->add_input_port(QStringLiteral("dev/a_b"), 1);
    QVERIFY(in);
    Listener l(in);
    QSignalSpy added(mRouter, &DataRouter::input_port_added);
    QVERIFY(!mRouter->add_input_port(QStringLiteral("dev/a_b"), 2));
    QVERIFY(!mRouter->add_input_port(QStringLiteral("dev/a:b"), 2));
    QVERIFY(!mRouter->add_input_port(QStringLiteral("/dev//a_b"), 2));
    QVERIFY(!mRouter->add_input_port(QStringLiteral("dev"), 2)); // a path object counts
    QCOMPARE(added.size(), 0);
    QCOMPARE(in->get_data().toInt(), 1);
    QVERIFY(l.calls.isEmpty());
    QCOMPARE(mRouter->get_input_ports(), QList<InputPort*>{in});
    // The output tree is separate.
    QVERIFY(mRouter->add_output_port(QStringLiteral("dev/a_b")));
}

void TestDataRouter::remove_port_prunes_path_objects() {
    OutputPort* p = mRouter->add_output_port(QStringLiteral("x/y/p"));
    OutputPort* q = mRouter->add_output_port(QStringLiteral("x/q"));
    QPointer<QObject> y = mRouter->get_output_port(QStringLiteral("x/y"));
    QPointer<QObject> pp = p;
    QSignalSpy removed(mRouter, &DataRouter::output_port_removed);

    mRouter->remove_port(p);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("x/y/p"));
    QVERIFY(!mRouter->has_output_port(QStringLiteral("x/y")));
    QVERIFY(mRouter->has_output_port(QStringLiteral("x")));
    QCOMPARE(mRouter->get_output_ports(), QList<OutputPort*>{q});
    // Detached now, destroyed at the end of the frame.
    QVERIFY(pp && y);
    mEngine->step_frame();
    QVERIFY(pp.isNull() && y.isNull());

    mRouter->remove_port(q);
    QVERIFY(!mRouter->has_output_port(QStringLiteral("x")));
    QVERIFY(mRouter->output_root()->children().isEmpty());

    // A port with objects below it stays in place, and goes with the last of them.
    InputPort* holder = mRouter->add_input_port(QStringLiteral("h"));
    InputPort* below = mRouter->add_input_port(QStringLiteral("h/c"));
    QSignalSpy in_removed(mRouter, &DataRouter::input_port_removed);
    mRouter->remove_port(holder);
    QCOMPARE(in_removed.size(), 1);
    QCOMPARE(mRouter->get_input_port(QStringLiteral("h")), holder);
    mRouter->remove_port(below);
    QVERIFY(!mRouter->has_input_port(QStringLiteral("h")));

    // A live port is never pruned as if it were an empty path object.
    QPointer<InputPort> live = mRouter->add_input_port(QStringLiteral("l"));
    mRouter->remove_port(mRouter->add_input_port(QStringLiteral("l/c")));
    mEngine->step_frame();
    QVERIFY(live);
    QCOMPARE(mRouter->get_input_port(QStringLiteral("l")), live.data());

    // Not a port, or a port already removed: nothing happens.
    InputPort* gone = mRouter->add_input_port(QStringLiteral("g/p"));
    mRouter->remove_port(gone);
    in_removed.clear();
    mRouter->remove_port(gone);
    mRouter->remove_port(nullptr);
    mRouter->remove_port(mRouter->input_root());
    QObject plain;
    mRouter->remove_port(&plain);
    QCOMPARE(in_removed.size(), 0);
    QVERIFY(mRouter->input_root()->parent() == mRouter);
}

void TestDataRouter::input_put_data_always_signals() {
    InputPort* in = mRouter->add_input_port(QStringLiteral("in"));
    QVERIFY(in->get_data().isNull());
    Listener l(in);
    in->put_data(5);
    in->put_data(5);
    in->put_data(QStringLiteral("t"));
    QCOMPARE(l.calls.size(), 3);
    QCOMPARE(l.calls[0], (QVariantList{QVariant(), 5}));
    QCOMPARE(l.calls[1], (QVariantList{5, 5}));
    QCOMPARE(l.calls[2], (QVariantList{5, QStringLiteral("t")}));
    QCOMPARE(in->get_data().toString(), QStringLiteral("t"));
    in->put_data(in->get_data()); // its own stored value
    QCOMPARE(l.calls[3], (QVariantList{QStringLiteral("t"), QStringLiteral("t")}));
}

void TestDataRouter::connect_resends_stored_value() {
    OutputPort* out = mRouter->add_output_port(QStringLiteral("out"), 5);
    InputPort* in1 = mRouter->add_input_port(QStringLiteral("in1"));
    InputPort* in2 = mRouter->add_input_port(QStringLiteral("in2"));
    Listener l1(in1), l2(in2);
    QVERIFY(mRouter->add_connection(out, in1));
    QCOMPARE(l1.calls, (QList<QVariantList>{{QVariant(), 5}}));
    // The second connection puts the value again on every connected port.
    QVERIFY(mRouter->add_connection(out, in2));
    QCOMPARE(l1.calls.size(), 2);
    QCOMPARE(l1.calls[1], (QVariantList{5, 5}));
    QCOMPARE(l2.calls, (QList<QVariantList>{{QVariant(), 5}}));

    // An output port holding null sends nothing when connected.
    OutputPort* empty = mRouter->add_output_port(QStringLiteral("empty"));
    QVERIFY(mRouter->add_connection(empty, in1));
    QCOMPARE(l1.calls.size(), 2);
    QVERIFY(out->is_connected() && empty->is_connected());
}

void TestDataRouter::duplicate_connection() {
    OutputPort* out = mRouter->add_output_port(QStringLiteral("o"), 1);
    InputPort* in = mRouter->add_input_port(QStringLiteral("i"));
    Listener l(in);
    QSignalSpy added(mRouter, &DataRouter::connection_added);
    QSignalSpy changed(out, &OutputPort::connections_changed);
    QVERIFY(mRouter->add_connection(QStringLiteral("o"), QStringLiteral("i")));
    QVERIFY(mRouter->add_connection(out, in));
    QCOMPARE(added.size(), 2);
    QCOMPARE(added.at(1).at(0).value<OutputPort*>(), out);
    QCOMPARE(added.at(1).at(1).value<InputPort*>(), in);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(l.calls.size(), 1);
    QCOMPARE(out->get_connections(), QList<InputPort*>{in});
    QCOMPARE(mRouter->get_connections().size(), 1);
}

void TestDataRouter::connection_arguments_data() {
    QTest::addColumn<QString>("output"); // "port", "in-port", "path", "node", "int", or a path
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("ok");
    QTest::newRow("paths") << L("path") << L("path") << true;
    QTest::newRow("ports") << L("port") << L("port") << true;
    QTest::newRow("typed port pointers") << L("typed") << L("typed") << true;
    QTest::newRow("port and path") << L("port") << L("path") << true;
    QTest::newRow("path and port") << L("path") << L("port") << true;
    QTest::newRow("missing output") << L("dev/none") << L("path") << false;
    QTest::newRow("missing input") << L("path") << L("dev/none") << false;
    QTest::newRow("path object") << L("node") << L("path") << false;
    QTest::newRow("input port as output") << L("in-port") << L("port") << false;
    QTest::newRow("input path as output") << L("dev/in") << L("path") << false;
    QTest::newRow("not a path or port") << L("int") << L("path") << false;
    QTest::newRow("null input") << L("path") << L("null") << false;
    QTest::newRow("path with empty segment") << L("/dev/out") << L("path") << false;
}

void TestDataRouter::connection_arguments() {
    QFETCH(QString, output);
    QFETCH(QString, input);
    QFETCH(bool, ok);
    OutputPort* out = mRouter->add_output_port(QStringLiteral("dev/out"), 9);
    InputPort* in = mRouter->add_input_port(QStringLiteral("dev/in"));
    auto arg = [&](const QString& what, bool is_output) -> QVariant {
        if (what == QLatin1String("port"))
            return is_output ? QVariant::fromValue<QObject*>(out)
                             : QVariant::fromValue<QObject*>(in);
        if (what == QLatin1String("typed"))
            return is_output ? QVariant::fromValue(out) : QVariant::fromValue(in);
        if (what == QLatin1String("in-port"))
            return QVariant::fromValue<QObject*>(in);
        if (what == QLatin1String("path"))
            return is_output ? QStringLiteral("dev/out") : QStringLiteral("dev/in");
        if (what == QLatin1String("node"))
            return QStringLiteral("dev");
        if (what == QLatin1String("int"))
            return 1;
        if (what == QLatin1String("null"))
            return QVariant();
        return what;
    };
    QSignalSpy added(mRouter, &DataRouter::connection_added);
    QSignalSpy removed(mRouter, &DataRouter::connection_removed);
    QCOMPARE(mRouter->add_connection(arg(output, true), arg(input, false)), ok);
    QCOMPARE(added.size(), ok ? 1 : 0);
    QCOMPARE(in->get_data().toInt(), ok ? 9 : 0);
    QCOMPARE(mRouter->has_connection(QStringLiteral("dev/out"), QStringLiteral("dev/in")), ok);
    QCOMPARE(mRouter->remove_connection(arg(output, true), arg(input, false)), ok);
    QCOMPARE(removed.size(), ok ? 1 : 0);
    QVERIFY(!out->is_connected());
}

void TestDataRouter::remove_connection() {
    OutputPort* out = mRouter->add_output_port(QStringLiteral("o"), 4);
    InputPort* in = mRouter->add_input_port(QStringLiteral("i"));
    InputPort* other = mRouter->add_input_port(QStringLiteral("other"));
    QSignalSpy removed(mRouter, &DataRouter::connection_removed);
    QSignalSpy changed(out, &OutputPort::connections_changed);

    // Between existing ports that are not connected: true, announced, nothing changes.
    QVERIFY(mRouter->remove_connection(out, other));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).value<InputPort*>(), other);
    QCOMPARE(changed.size(), 0);

    QVERIFY(mRouter->add_connection(out, in));
    changed.clear();
    QVERIFY(mRouter->remove_connection(QStringLiteral("o"), QStringLiteral("i")));
    QCOMPARE(removed.size(), 2);
    QCOMPARE(changed.size(), 1);
    QVERIFY(!mRouter->has_connection(QStringLiteral("o"), QStringLiteral("i")));
    QCOMPARE(in->get_data().toInt(), 4); // keeps the last value
    out->put_data(5);
    QCOMPARE(in->get_data().toInt(), 4);

    QVERIFY(!mRouter->has_connection(QStringLiteral("o"), QStringLiteral("none")));
    QVERIFY(!mRouter->has_connection(QStringLiteral("i"), QStringLiteral("o")));
    QVERIFY(!mRouter->remove_connection(QStringLiteral("none"), QStringLiteral("i")));
    QCOMPARE(removed.size(), 2);
}

void TestDataRouter::listings_in_tree_order() {
    OutputPort* b = mRouter->add_output_port(QStringLiteral("b"));
    OutputPort* a2 = mRouter->add_output_port(QStringLiteral("a/2"));
    OutputPort* a1 = mRouter->add_output_port(QStringLiteral("a/1"));
    InputPort* x = mRouter->add_input_port(QStringLiteral("x"));
    InputPort* y = mRouter->add_input_port(QStringLiteral("y/z"));
    // Tree order: children in the order they were attached, depth first.
    QCOMPARE(mRouter->get_output_ports(), (QList<OutputPort*>{b, a2, a1}));
    QCOMPARE(mRouter->get_input_ports(), (QList<InputPort*>{x, y}));
    QVERIFY(mRouter->add_connection(a1, y));
    QVERIFY(mRouter->add_connection(b, y));
    QVERIFY(mRouter->add_connection(b, x));
    QVERIFY(mRouter->add_connection(a2, x));
    auto rec = [](const char* o, const char* i) {
        return QVariant(QVariantMap{{QStringLiteral("output"), QLatin1String(o)},
                                    {QStringLiteral("input"), QLatin1String(i)}});
    };
    QCOMPARE(mRouter->get_connections(),
             (QVariantList{rec("b", "y/z"), rec("b", "x"), rec("a/2", "x"), rec("a/1", "y/z")}));
    QCOMPARE(b->get_connections(), (QList<InputPort*>{y, x}));
    QCOMPARE(mRouter->output_node_to_port_path(mRouter->get_output_port(QStringLiteral("a"))),
             QStringLiteral("a"));
}

void TestDataRouter::values_travel_along_chains() {
    OutputPort* o1 = mRouter->add_output_port(QStringLiteral("o1"));
    OutputPort* o2 = mRouter->add_output_port(QStringLiteral("o2"));
    InputPort* i1 = mRouter->add_input_port(QStringLiteral("i1"));
    InputPort* i2 = mRouter->add_input_port(QStringLiteral("i2"));
    InputPort* i3 = mRouter->add_input_port(QStringLiteral("i3"));
    QStringList order;
    connect(i1, &InputPort::data_changed, [&](const QVariant&, const QVariant& v) {
        order << QStringLiteral("i1");
        o2->put_data(v.toInt() * 10);
    });
    connect(i2, &InputPort::data_changed, [&] { order << QStringLiteral("i2"); });
    connect(i3, &InputPort::data_changed, [&] { order << QStringLiteral("i3"); });
    QVERIFY(mRouter->add_connection(o1, i1));
    QVERIFY(mRouter->add_connection(o1, i3));
    QVERIFY(mRouter->add_connection(o2, i2));
    o1->put_data(7);
    // Delivered in connection order, the chain finishing before put_data returns.
    QCOMPARE(order,
             (QStringList{QStringLiteral("i1"), QStringLiteral("i2"), QStringLiteral("i3")}));
    QCOMPARE(i2->get_data().toInt(), 70);
    QCOMPARE(i3->get_data().toInt(), 7);
    QCOMPARE(o1->get_data().toInt(), 7);
}

void TestDataRouter::latest_value_wins_when_put_again_during_delivery() {
    OutputPort* out = mRouter->add_output_port(QStringLiteral("o"));
    InputPort* first = mRouter->add_input_port(QStringLiteral("first"));
    InputPort* second = mRouter->add_input_port(QStringLiteral("second"));
    QVERIFY(mRouter->add_connection(out, first));
    QVERIFY(mRouter->add_connection(out, second));
    connect(first, &InputPort::data_changed, [&](const QVariant&, const QVariant& v) {
        if (v.toInt() == 1)
            out->put_data(2);
    });
    out->put_data(1);
    QCOMPARE(first->get_data().toInt(), 2);
    QCOMPARE(second->get_data().toInt(), 2);
    QCOMPARE(out->get_data().toInt(), 2);
}

void TestDataRouter::listener_changes_connections_during_delivery() {
    OutputPort* out = mRouter->add_output_port(QStringLiteral("o"));
    QList<InputPort*> ins;
    for (const char* n : {"a", "b", "c", "d"})
        ins << mRouter->add_input_port(QLatin1String(n));
    for (InputPort* in : ins)
        QVERIFY(mRouter->add_connection(out, in));
    QStringList got;
    for (InputPort* in : ins)
        connect(in, &InputPort::data_changed, [&got, in] { got << in->objectName(); });
    // "a" drops "b" and removes "c" (a port) while the value travels.
    connect(ins[0], &InputPort::data_changed, [&] {
        mRouter->remove_connection(out, ins[1]);
        mRouter->remove_port(ins[2]);
    });
    out->put_data(1);
    QCOMPARE(got, (QStringList{QStringLiteral("a"), QStringLiteral("d")}));
    QCOMPARE(out->get_connections(), (QList<InputPort*>{ins[0], ins[3]}));
}

void TestDataRouter::access_data_refreshes() {
    OutputPort* out =
        mRouter->add_output_port(QStringLiteral("clipboard/text"), QStringLiteral("old"));
    InputPort* in = mRouter->add_input_port(QStringLiteral("sink"));
    QVERIFY(mRouter->add_connection(out, in));
    int accesses = 0;
    connect(out, &OutputPort::data_access, [&] {
        ++accesses;
        out->put_data(QStringLiteral("fresh %1").arg(accesses));
    });
    QCOMPARE(out->access_data().toString(), QStringLiteral("fresh 1"));
    QCOMPARE(in->get_data().toString(), QStringLiteral("fresh 1"));
    // Reading the stored value does not notify.
    QCOMPARE(out->get_data().toString(), QStringLiteral("fresh 1"));
    QCOMPARE(accesses, 1);

    OutputPort* quiet = mRouter->add_output_port(QStringLiteral("quiet"), 2);
    QSignalSpy spy(quiet, &OutputPort::data_access);
    QCOMPARE(quiet->access_data().toInt(), 2);
    QCOMPARE(spy.size(), 1);
}

void TestDataRouter::put_if_changed_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("changed");
    QTest::newRow("same text") << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("a"))
                               << false;
    QTest::newRow("other text") << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("b"))
                                << true;
    QTest::newRow("null, then empty text") << QVariant() << QVariant(QString()) << true;
    QTest::newRow("null again") << QVariant() << QVariant() << false;
    QTest::newRow("same point") << QVariant(QPointF(1, 2)) << QVariant(QPointF(1, 2)) << false;
    QTest::newRow("false, then true") << QVariant(false) << QVariant(true) << true;
    QTest::newRow("same number, other type") << QVariant(1) << QVariant(1.0) << false;
}

void TestDataRouter::put_if_changed() {
    QFETCH(QVariant, stored);
    QFETCH(QVariant, value);
    QFETCH(bool, changed);
    OutputPort* out = mRouter->add_output_port(QStringLiteral("o"), stored);
    InputPort* in = mRouter->add_input_port(QStringLiteral("i"));
    QVERIFY(mRouter->add_connection(out, in));
    QSignalSpy delivered(in, &InputPort::data_changed);
    QCOMPARE(out->put_if_changed(value), changed);
    QCOMPARE(delivered.size(), changed ? 1 : 0);
    QCOMPARE(out->get_data(), changed ? value : stored);
}

void TestDataRouter::removed_port_gets_no_values() {
    OutputPort* out = mRouter->add_output_port(QStringLiteral("o"), 1);
    InputPort* in1 = mRouter->add_input_port(QStringLiteral("dev/i1"));
    InputPort* in2 = mRouter->add_input_port(QStringLiteral("dev/i2"));
    QVERIFY(mRouter->add_connection(out, in1));
    QVERIFY(mRouter->add_connection(out, in2));
    Listener l1(in1), l2(in2);
    QSignalSpy removed(mRouter, &DataRouter::connection_removed);
    QSignalSpy changed(out, &OutputPort::connections_changed);

    mRouter->remove_port(in1);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(0).value<OutputPort*>(), out);
    QCOMPARE(removed.at(0).at(1).value<InputPort*>(), in1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(out->get_connections(), QList<InputPort*>{in2});
    // Before the end of the frame the removed port still exists, but gets nothing.
    out->put_data(2);
    QVERIFY(l1.calls.isEmpty());
    QCOMPARE(l2.calls.size(), 1);
    // Nor can it be connected again.
    QVERIFY(!mRouter->add_connection(QVariant::fromValue<QObject*>(out),
                                     QVariant::fromValue<QObject*>(in1)));
    QVERIFY(!out->add_connection(in1));
    QVERIFY(!out->get_connections().contains(in1));
    mEngine->step_frame();
    out->put_data(3);
    QCOMPARE(l2.calls.size(), 2);

    // Removing an output port drops its connections too; the inputs keep their values.
    InputPort* in3 = mRouter->add_input_port(QStringLiteral("i3"));
    QVERIFY(mRouter->add_connection(out, in3));
    removed.clear();
    mRouter->remove_port(out);
    QCOMPARE(removed.size(), 2);
    QVERIFY(out->get_connections().isEmpty());
    QVERIFY(!mRouter->add_connection(out, in3));
    QVERIFY(!out->add_connection(in3));
    out->put_data(4);
    QCOMPARE(in2->get_data().toInt(), 3);
    QCOMPARE(in3->get_data().toInt(), 3);
    mEngine->step_frame();

    // A port destroyed outright leaves no dangling connection behind.
    OutputPort* o2 = mRouter->add_output_port(QStringLiteral("o2"));
    auto* doomed = mRouter->add_input_port(QStringLiteral("doomed"));
    QVERIFY(mRouter->add_connection(o2, doomed));
    delete doomed;
    QVERIFY(!o2->is_connected());
    o2->put_data(1);
}

void TestDataRouter::node_icons_data() {
    // How the object is made, then the expected icon: a built-in name, "registered",
    // "meta" or "null".
    QTest::addColumn<QString>("tree"); // "in", "out", "root" or "outside"
    QTest::addColumn<QString>("port_path");
    QTest::addColumn<QString>("object"); // path of the object asked about
    QTest::addColumn<QString>("data_type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected");
    QTest::newRow("port by data type")
        << L("out") << L("dev/value") << L("dev/value") << L("string") << 32 << L("type_text");
    QTest::newRow("bool data type")
        << L("in") << L("dev/value") << L("dev/value") << L("bool") << 32 << L("type_bool");
    QTest::newRow("data type beats name")
        << L("in") << L("dev/clipboard") << L("dev/clipboard") << L("bool") << 32 << L("type_bool");
    QTest::newRow("unknown data type, by name")
        << L("in") << L("dev/text") << L("dev/text") << L("float") << 32 << L("type_text");
    QTest::newRow("port named pressed")
        << L("out") << L("b/pressed") << L("b/pressed") << L("") << 32 << L("type_bool");
    QTest::newRow("generic port") << L("out") << L("dev/x") << L("dev/x") << L("") << 32
                                  << L("port");
    QTest::newRow("port below buttons: no parent table")
        << L("out") << L("buttons/1") << L("buttons/1") << L("") << 32 << L("port");
    QTest::newRow("path object by name")
        << L("in") << L("a/keyboard/t(text)") << L("a/keyboard") << L("") << 32 << L("keyboard");
    QTest::newRow("path object by parent")
        << L("in") << L("buttons/1/pressed") << L("buttons/1") << L("") << 32 << L("button");
    QTest::newRow("joysticks parent")
        << L("out") << L("joysticks/0/x") << L("joysticks/0") << L("") << 32 << L("joystick");
    QTest::newRow("name beats parent")
        << L("out") << L("buttons/mouse/x") << L("buttons/mouse") << L("") << 32 << L("mouse");
    QTest::newRow("generic node") << L("out") << L("dev/x") << L("dev") << L("") << 32 << L("node");
    QTest::newRow("registered beats tables") << L("in") << L("localhost/clipboard/text")
                                             << L("localhost") << L("") << 32 << L("registered");
    QTest::newRow("registered for a port") << L("out") << L("localhost/port") << L("localhost/port")
                                           << L("string") << 32 << L("registered");
    QTest::newRow("meta beats registered")
        << L("in") << L("localhost/meta") << L("localhost/meta") << L("string") << 32 << L("meta");
    QTest::newRow("size 16: null")
        << L("out") << L("dev/clipboard") << L("dev/clipboard") << L("string") << 16 << L("null");
    QTest::newRow("size 16 registered")
        << L("out") << L("localhost/x") << L("localhost") << L("") << 16 << L("registered");
    QTest::newRow("tree root") << L("root") << L("") << L("") << L("") << 32 << L("node");
    QTest::newRow("outside the trees")
        << L("outside") << L("") << L("") << L("") << 32 << L("node");
}

void TestDataRouter::node_icons() {
    QFETCH(QString, tree);
    QFETCH(QString, port_path);
    QFETCH(QString, object);
    QFETCH(QString, data_type);
    QFETCH(int, size);
    QFETCH(QString, expected);
    const QImage registered = solid(Qt::red, size);
    const QImage meta = solid(Qt::blue);
    mRouter->set_node_icon(QStringLiteral("localhost"), solid(Qt::green, size), size);
    mRouter->set_node_icon(QStringLiteral("localhost"), registered, size); // replaces
    mRouter->set_node_icon(QStringLiteral("localhost/port"), registered, size);
    mRouter->set_node_icon(QStringLiteral("localhost/meta"), registered, size);

    QObject outside;
    const QObject* node = nullptr;
    if (tree == QLatin1String("in") || tree == QLatin1String("out")) {
        QObject* port = tree == QLatin1String("in")
                            ? static_cast<QObject*>(mRouter->add_input_port(port_path))
                            : static_cast<QObject*>(mRouter->add_output_port(port_path));
        if (!data_type.isEmpty())
            platform::set_meta(port, QStringLiteral("data_type"), data_type);
        if (expected == QLatin1String("meta"))
            platform::set_meta(port, QStringLiteral("icon32"), meta);
        node = tree == QLatin1String("in") ? mRouter->get_input_port(object)
                                           : mRouter->get_output_port(object);
    } else {
        node = tree == QLatin1String("root") ? mRouter->output_root() : &outside;
    }
    QVERIFY(node);
    const QImage icon = mRouter->get_node_icon(node, size);
    if (expected == QLatin1String("null"))
        QVERIFY(icon.isNull());
    else if (expected == QLatin1String("registered"))
        QCOMPARE(icon, registered);
    else if (expected == QLatin1String("meta"))
        QCOMPARE(icon, meta);
    else
        QCOMPARE(icon, builtin(qPrintable(expected)));
    QVERIFY(mRouter->get_node_icon(nullptr, 32).isNull());
}

void TestDataRouter::creation_notices() {
    QStringList calls;
    auto note = [&](const QString& tag) {
        return
            [&calls, tag](QObject* port) { calls << tag + QLatin1Char(':') + port->objectName(); };
    };
    mRouter->add_input_port(QStringLiteral("exists"));
    mRouter->request_port_creation_notice(data_router::PORT_TYPE_INPUT, QStringLiteral("exists"),
                                          note(QStringLiteral("old")));
    mRouter->request_port_creation_notice(data_router::PORT_TYPE_INPUT, QStringLiteral("w/p"),
                                          note(QStringLiteral("first")));
    mRouter->request_port_creation_notice(data_router::PORT_TYPE_INPUT, QStringLiteral("w/p"),
                                          note(QStringLiteral("second")));
    mRouter->request_port_creation_notice(data_router::PORT_TYPE_OUTPUT, QStringLiteral("w/p"),
                                          note(QStringLiteral("out")));
    mRouter->request_port_creation_notice(2, QStringLiteral("w/p"),
                                          note(QStringLiteral("bad kind")));
    mRouter->request_port_creation_notice(data_router::PORT_TYPE_INPUT, QStringLiteral("h_5900"),
                                          note(QStringLiteral("colon")));
    QVERIFY(calls.isEmpty());

    // The notice runs after the port is attached and announced.
    bool announced = false;
    connect(mRouter, &DataRouter::input_port_added, [&] { announced = true; });
    mRouter->request_port_creation_notice(
        data_router::PORT_TYPE_INPUT, QStringLiteral("w/q"), [&](QObject* port) {
            QVERIFY(announced);
            QCOMPARE(mRouter->get_input_port(QStringLiteral("w/q")), port);
        });
    mRouter->add_input_port(QStringLiteral("w/q"));

    InputPort* p = mRouter->add_input_port(QStringLiteral("w/p"));
    QCOMPARE(calls, (QStringList{QStringLiteral("first:p"), QStringLiteral("second:p")}));
    mRouter->remove_port(p);
    mRouter->add_input_port(QStringLiteral("w/p"));
    QCOMPARE(calls.size(), 2); // only the first creation
    mRouter->add_output_port(QStringLiteral("w/p"));
    QCOMPARE(calls.last(), QStringLiteral("out:p"));
    mRouter->add_input_port(QStringLiteral("h:5900"));
    QCOMPARE(calls.last(), QStringLiteral("colon:h_5900"));
    QCOMPARE(calls.size(), 4);
    // Empty path components count for nothing on either side.
    mRouter->request_port_creation_notice(data_router::PORT_TYPE_INPUT, QStringLiteral("w//r/"),
                                          note(QStringLiteral("doubled")));
    mRouter->add_input_port(QStringLiteral("w/r"));
    QCOMPARE(calls.last(), QStringLiteral("doubled:r"));
    mRouter->request_port_creation_notice(data_router::PORT_TYPE_OUTPUT, QStringLiteral("w/s"),
                                          note(QStringLiteral("plain")));
    mRouter->add_output_port(QStringLiteral("/w//s"));
    QCOMPARE(calls.last(), QStringLiteral("plain:s"));
    QCOMPARE(calls.size(), 6);
}

void TestDataRouter::port_handle_removes_its_port() {
    QSignalSpy in_removed(mRouter, &DataRouter::input_port_removed);
    QSignalSpy out_removed(mRouter, &DataRouter::output_port_removed);
    {
        auto in = data_router::PortHandle::input(L("dev/a/in"), 5);
        auto out = data_router::PortHandle::output(L("dev/a/out"));
        QVERIFY(in.input_port() && out.output_port());
        QCOMPARE(in.input_port()->get_data(), QVariant(5));
        QVERIFY(!in.output_port());
        QVERIFY(mRouter->add_connection(out.output_port(), in.input_port()));
        QVERIFY(mRouter->has_input_port(L("dev/a/in")));
    }
    QCOMPARE(in_removed.size(), 1);
    QCOMPARE(out_removed.size(), 1);
    QCOMPARE(in_removed.at(0).at(0).toString(), L("dev/a/in"));
    QVERIFY(!mRouter->has_input_port(L("dev/a/in")));
    QVERIFY(!mRouter->has_output_port(L("dev/a/out")));
    QVERIFY(mRouter->get_connections().isEmpty());

    // reset swaps the port; a moved handle is the one that removes it.
    auto first = data_router::PortHandle::input(L("dev/b/1"));
    first.reset(mRouter->add_input_port(L("dev/b/2")));
    QVERIFY(!mRouter->has_input_port(L("dev/b/1")));
    data_router::PortHandle moved(std::move(first));
    QVERIFY(!first);
    QVERIFY(mRouter->has_input_port(L("dev/b/2")));
    first = data_router::PortHandle::input(L("dev/b/3"));
    first = std::move(moved); // drops dev/b/3, takes dev/b/2
    QVERIFY(!mRouter->has_input_port(L("dev/b/3")));
    QVERIFY(mRouter->has_input_port(L("dev/b/2")));
    first.reset();
    QVERIFY(!mRouter->has_input_port(L("dev/b/2")));

    // A port removed by someone else (and one taken again at its path) is left alone.
    const int removed_before = int(in_removed.size());
    {
        auto handle = data_router::PortHandle::input(L("dev/c"));
        mRouter->remove_port(handle.get());
        mRouter->add_input_port(L("dev/c"));
    }
    QCOMPARE(int(in_removed.size()), removed_before + 1);
    QVERIFY(mRouter->has_input_port(L("dev/c")));

    // A router gone first leaves the handle nothing to do.
    auto outliving = data_router::PortHandle::output(L("dev/d"));
    mRoot.reset();
    mEngine->flush_end_of_frame();
    QVERIFY(!outliving);
}

QTEST_MAIN(TestDataRouter)
#include "tst_data_router.moc"
