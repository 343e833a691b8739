// The quib host running a real quib: the package pushed over ZOLM from a fake
// access point, confirmed by the user, instanced by the script runtime; the
// quib's script works through the host API.

#include "quib_host_harness.h"

#include "platform/func_ref.h"
#include "quib_host/quib_widget.h"
#include "tuvi/lib/widget_container.h"
#include "tuvi/lib/widget_contract.h"
#include "tuvi/lib/widget_panel.h"

#include <QDial>
#include <QLabel>

using namespace Qt::StringLiterals;
using namespace quib_host;
using quib_test::Harness;

namespace {

const QByteArray QUIB_UI = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Main</class>
 <widget class="QWidget" name="main">
  <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>200</height></rect></property>
  <layout class="QVBoxLayout" name="column">
   <item><widget class="QPushButton" name="play"><property name="text"><string>Play</string></property></widget></item>
   <item><widget class="QLabel" name="mode_label"/></item>
  </layout>
 </widget>
</ui>
)"_ba;

const QByteArray KNOB_UI = R"(<ui version="4.0"><widget class="QFrame" name="knob">
 <layout class="QVBoxLayout" name="v"><item><widget class="QDial" name="dial"/></item></layout></widget></ui>)"_ba;

const QByteArray QUIB_JS = R"(
quib_host_api.show_region({x: 0, y: 0, width: 320, height: 200});
play.clicked.connect(function () { quib_host_api.send("play\n", "$0"); });
quib_host_api.var_changed2.connect(function (name, value) {
    if (name === "MODE")
        mode_label.text = value;
});
quib_host_api.add_widget_factory("test.knob", "Knob", {
    make: function () {
        var k = quib_host_api.add_quib("knob.ui", "knob");
        k.dial.valueChanged.connect(function (v) { quib_host_api.send("dial " + v + "\n", "$0"); });
        return k;
    }
}, "make");
quib_host_api.add_zolm_extension("ping", {
    run: function (cmd, source) {
        quib_host_api.send("pong " + cmd.arguments_raw + "\n", source.objectName);
        return cmd.arguments.length === 0 ? "ping needs a word" : "";
    }
}, "run");
)"_ba;

} // namespace

class TstQuibHostRuntime : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void quib_runs_through_the_api();
    void refused_form_not_instanced();
    void quib_ends_itself_from_a_handler_data();
    void quib_ends_itself_from_a_handler();

  private:
    QByteArray received(QTcpSocket* s, int lines) {
        QByteArray got;
        h->run_until([&] {
            got += s->readAll();
            return got.count('\n') >= lines;
        });
        return got;
    }
    std::unique_ptr<Harness> h;
};

void TstQuibHostRuntime::initTestCase() {
    tuvi::register_scenes();
    quib_host::register_scenes();
}

void TstQuibHostRuntime::init() {
    h = std::make_unique<Harness>();
}

void TstQuibHostRuntime::cleanup() {
    h.reset();
}

void TstQuibHostRuntime::quib_runs_through_the_api() {
    QVERIFY(h->spawn_open());
    h->host->set_instancer(runtime_instancer());
    QTcpSocket* s = h->accepted_stream();
    QVERIFY(s);
    const QByteArray pkg =
        quib_test::package({{"quib.ui", QUIB_UI}, {"quib.js", QUIB_JS}, {"knob.ui", KNOB_UI}});
    s->write("/load_quib " + QByteArray::number(pkg.size()) + "\n" + pkg);
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    QVERIFY(h->host->status_screen()->confirmation_text().endsWith(u", 3 files"_s));
    h->host->status_screen()->run_button()->click();
    QVERIFY2(h->host->quib(), qPrintable(h->texts(u"error"_s).join(u'\n')));

    // The script asked for its region: the task shows the quib.
    tuvi::Task* task = h->world.core()->get_task(h->host->task_id());
    QCOMPARE(task->canvas(), h->host->quib_canvas());
    QCOMPARE(task->properties.value(u"canvas_region"_s).toRectF(), QRectF(0, 0, 320, 200));

    // A press on the quib's button reaches the access point as the script's bytes.
    QWidget* root = h->host->quib_root();
    QCOMPARE(root->objectName(), u"main"_s);
    root->findChild<QPushButton*>(u"play"_s)->click();
    QCOMPARE(received(s, 1), "play\n"_ba);

    // A host variable set by the access point reaches the quib.
    s->write("/set_var mode full\n");
    auto* label = root->findChild<QLabel*>(u"mode_label"_s);
    QVERIFY(h->run_until([&] { return label->text() == u"full"; }));

    // The extension answers on the line's own connection; its error fails the line.
    s->write("/ping hello\n/ping\n");
    QCOMPARE(received(s, 2), "pong hello\npong \n"_ba);
    QVERIFY(h->run_until([&] {
        return h->texts(u"error"_s).contains(u"COMMAND_FAILED, /ping, ping needs a word"_s);
    }));

    // The factory makes panel widgets whose script still works.
    const int factory = h->host->widget_factory_task_id(u"test.knob"_s);
    QVERIFY(factory > 0);
    const QVariantMap props = h->world.core()->get_task_properties(factory).toMap();
    QCOMPARE(props.value(u"product_name"_s).toString(), u"Knob"_s);
    std::unique_ptr<QObject> widget(
        platform::FuncRef::from(props.value(u"create_widget_func"_s)).call().value<QObject*>());
    auto* knob = qobject_cast<QuibWidget*>(widget.get());
    QVERIFY(knob);
    QCOMPARE(knob->objectName(), u"knob"_s);
    knob->findChild<QDial*>(u"dial"_s)->setValue(7);
    QCOMPARE(received(s, 1), "dial 7\n"_ba);

    // A widget panel places one as it places any widget.
    auto panel = std::make_unique<tuvi::WidgetPanel>();
    platform::make_ready(panel.get());
    panel->set_io_ports_path_prefix(u"tuvi/widget_panel_1/"_s);
    tuvi::WidgetContainer* container = panel->add_widget(factory, {0, 0});
    QVERIFY(container);
    QCOMPARE(container->get_widget_name(), u"Knob 1"_s);
    QCOMPARE(container->get_widget_product_id(), u"test.knob"_s);
    QObject* placed = container->get_widget();
    QVERIFY(qobject_cast<QuibWidget*>(placed));
    QCOMPARE(tuvi::widget_root_of(placed->findChild<QDial*>(u"dial"_s)), placed);
    placed->findChild<QDial*>(u"dial"_s)->setValue(3);
    QCOMPARE(received(s, 1), "dial 3\n"_ba);

    // A second package is refused; removing the quib takes its factory and lets one in.
    s->write("/load_quib " + QByteArray::number(pkg.size()) + "\n" + pkg);
    QVERIFY(h->run_until(
        [&] { return h->texts(u"error"_s).contains(u"load_quib(): QUIB already loaded"_s); }));
    s->write("/remove_quib\n");
    QVERIFY(h->run_until([&] { return !h->host->quib(); }));
    QVERIFY(h->world.core()->get_task_properties(factory).isNull());
    h->run(2);
    // The widget made before outlives the quib.
    knob->findChild<QDial*>(u"dial"_s)->setValue(9);
    s->write("/load_quib " + QByteArray::number(pkg.size()) + "\n" + pkg);
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    h->host->confirm_run();
    QVERIFY(h->host->quib());
    widget.reset();

    panel.reset();
    // Killing the host ends the quib with it.
    QPointer<QuibHostModule> host(h->host);
    h->host->kill();
    h->run(2);
    QVERIFY(!host);
}

void TstQuibHostRuntime::refused_form_not_instanced() {
    QVERIFY(h->spawn());
    h->host->set_instancer(runtime_instancer());
    QByteArray ui = QUIB_UI;
    ui.replace("QLabel", "QQuickWidget");
    h->host->load_quib(quib_test::package({{"quib.ui", ui}}));
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    h->host->confirm_run();
    QVERIFY(!h->host->quib());
    QVERIFY(h->texts(u"error"_s).contains(u"Failed to instance QUIB"_s));
    QVERIFY(h->host->status_screen_shown());
    QCOMPARE(h->host->status_screen()->text(), u"Failed to instance QUIB"_s);
}

void TstQuibHostRuntime::quib_ends_itself_from_a_handler_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("remove_quib") << u"remove_quib"_s;
    QTest::newRow("kill") << u"kill"_s;
}

// The script removes its quib (or ends the host) inside its own button's handler
// and goes on running: nothing is freed under it.
void TstQuibHostRuntime::quib_ends_itself_from_a_handler() {
    QFETCH(QString, operation);
    QVERIFY(h->spawn_open());
    h->host->set_instancer(runtime_instancer());
    QTcpSocket* s = h->accepted_stream();
    QVERIFY(s);
    const QByteArray js = "play.clicked.connect(function () {\n"
                          "    quib_host_api.call('" +
                          operation.toUtf8() +
                          "');\n"
                          "    quib_host_api.send('after\\n', '$0');\n"
                          "    mode_label.text = 'still here';\n"
                          "});\n";
    const QByteArray pkg = quib_test::package({{"quib.ui", QUIB_UI}, {"quib.js", js}});
    s->write("/load_quib " + QByteArray::number(pkg.size()) + "\n" + pkg);
    QVERIFY(h->run_until([&] { return h->host->awaiting_confirmation(); }));
    h->host->confirm_run();
    QVERIFY2(h->host->quib(), qPrintable(h->texts(u"error"_s).join(u'\n')));
    QPointer<QuibHostModule> host(h->host);
    QPointer<QWidget> root(h->host->quib_root());
    root->findChild<QPushButton*>(u"play"_s)->click();
    QCOMPARE(root->findChild<QLabel*>(u"mode_label"_s)->text(), u"still here"_s);
    h->run(3);
    QVERIFY(!root);
    if (operation == u"kill") {
        QVERIFY(!host);
        return;
    }
    QVERIFY(host && !host->quib() && host->status_screen_shown());
    QCOMPARE(received(s, 1), "after\n"_ba);
}

QTEST_MAIN(TstQuibHostRuntime)
#include "tst_quib_host_runtime.moc"
