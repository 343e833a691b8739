#include "quib_host/form_check.h"
#include "quib_host/quib_runtime.h"
#include "quib_host/sandbox_ui_loader.h"
#include "support/valgrind.h"

#include <QCheckBox>
#include <QDial>
#include <QElapsedTimer>
#include <QFile>
#include <QJSEngine>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace quib_host;

namespace {

// What a quib sees of its host, reduced to what these tests watch.
class FakeApi : public QObject {
    Q_OBJECT
  public:
    QStringList sent;
    QuibRuntime* runtime = nullptr;
    Q_INVOKABLE void send(const QString& text) { sent << text; }
    Q_INVOKABLE QObject* add_quib(const QString& file, const QString& name) {
        return runtime ? runtime->instance_form(file, name) : nullptr;
    }
  signals:
    void var_changed2(const QString& name, const QString& value);
};

using tuvi_test::under_valgrind;

QByteArray form(const QByteArray& body, const QByteArray& extra = {}) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Main</class>
 <widget class="QWidget" name="main">
  <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>200</height></rect></property>
  <layout class="QVBoxLayout" name="column">
)"_ba + body +
           R"(
  </layout>
 </widget>
)"_ba + extra +
           R"(
</ui>
)"_ba;
}

QByteArray item(const QByteArray& widget) {
    return "<item>"_ba + widget + "</item>"_ba;
}

const QByteArray REMOTE_FORM = form(
    item(
        R"(<widget class="QPushButton" name="play"><property name="text"><string>Play</string></property></widget>)"_ba) +
    item(
        R"(<widget class="QDial" name="volume"><property name="maximum"><number>100</number></property></widget>)"_ba) +
    item(R"(<widget class="QLabel" name="mode_label"/>)"_ba) +
    item(R"(<widget class="QCheckBox" name="mute"/>)"_ba));

} // namespace

class TstQuibRuntime : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void named_widgets_and_signals();
    void connect_with_receiver_and_disconnect();
    void bare_engine();
    void refused_forms_data();
    void refused_forms();
    void loader_refuses_unlisted_classes();
    void unreadable_forms_data();
    void unreadable_forms();
    void runaway_scripts_data();
    void runaway_scripts();
    void host_calls_are_watched();
    void memory_growth_is_interrupted();
    void bounded_allocations_data();
    void bounded_allocations();
    void bounded_natives_keep_working();
    void endless_recursion_is_an_error();
    void script_errors_name_file_and_line();
    void second_forms();
    void form_paths_outside_the_package_data();
    void form_paths_outside_the_package();
    void go_back();
    void handlers_end_with_the_runtime();
    void wrapped_objects_cannot_be_destroyed();
    void label_links_stay_inside();

  private:
    void write(const QString& name, const QByteArray& bytes);
    std::unique_ptr<QuibRuntime> make(const QByteArray& ui, const QByteArray& js,
                                      QuibRuntime::Limits limits = fast());
    static QuibRuntime::Limits fast() {
        QuibRuntime::Limits l;
        l.time = std::chrono::milliseconds(under_valgrind() ? 3000 : 300);
        return l;
    }
    QStringList errors() const {
        QStringList out;
        for (const auto& [level, text] : logs)
            if (level == LogLevel::Error)
                out << text;
        return out;
    }

    std::unique_ptr<QTemporaryDir> dir;
    FakeApi api;
    QList<std::pair<LogLevel, QString>> logs;
    QString error;
};

void TstQuibRuntime::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    api.sent.clear();
    api.runtime = nullptr;
    logs.clear();
    error.clear();
}

void TstQuibRuntime::cleanup() {
    dir.reset();
}

void TstQuibRuntime::write(const QString& name, const QByteArray& bytes) {
    QFile f(dir->filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

std::unique_ptr<QuibRuntime> TstQuibRuntime::make(const QByteArray& ui, const QByteArray& js,
                                                  QuibRuntime::Limits limits) {
    write(u"quib.ui"_s, ui);
    if (!js.isNull())
        write(u"quib.js"_s, js);
    auto runtime = QuibRuntime::create(
        dir->path(), &api,
        [this](LogLevel level, const QString& text) { logs << std::pair(level, text); }, &error,
        limits);
    api.runtime = runtime.get();
    return runtime;
}

void TstQuibRuntime::named_widgets_and_signals() {
    auto rt = make(REMOTE_FORM, R"(
play.clicked.connect(function () { quib_host_api.send("play"); });
volume.valueChanged.connect(function (v) { quib_host_api.send("volume " + v); });
quib_host_api.var_changed2.connect(function (name, value) {
    if (name === "MODE") mode_label.text = "mode: " + value;
});
mute.checked = true;
mode_label.text = quib_root.objectName;
)"_ba);
    QVERIFY2(rt, qPrintable(error));
    QVERIFY(errors().isEmpty());
    QWidget* root = rt->root();
    QCOMPARE(root->objectName(), u"main"_s);
    auto* label = root->findChild<QLabel*>(u"mode_label"_s);
    QCOMPARE(label->text(), u"main"_s);
    QVERIFY(root->findChild<QCheckBox*>(u"mute"_s)->isChecked());
    root->findChild<QPushButton*>(u"play"_s)->click();
    root->findChild<QDial*>(u"volume"_s)->setValue(30);
    QCOMPARE(api.sent, (QStringList{u"play"_s, u"volume 30"_s}));
    emit api.var_changed2(u"MODE"_s, u"full"_s);
    QCOMPARE(label->text(), u"mode: full"_s);
    emit api.var_changed2(u"OTHER"_s, u"x"_s);
    QCOMPARE(label->text(), u"mode: full"_s);
    QVERIFY(!rt->inert());
    // The form is not a window of its own until a host embeds it.
    QVERIFY(!root->isWindow());
}

void TstQuibRuntime::connect_with_receiver_and_disconnect() {
    auto rt = make(REMOTE_FORM, R"(
var receiver = { tag: "r", on: function () { quib_host_api.send("with " + this.tag); } };
function counted() { quib_host_api.send("plain"); }
play.clicked.connect(receiver, receiver.on);
play.clicked.connect(counted);
function drop() { play.clicked.disconnect(counted); play.clicked.disconnect(receiver, receiver.on); }
function stranger() { play.clicked.disconnect(function () {}); }
)"_ba);
    QVERIFY2(rt, qPrintable(error));
    auto* play = rt->root()->findChild<QPushButton*>(u"play"_s);
    play->click();
    QCOMPARE(api.sent, (QStringList{u"with r"_s, u"plain"_s}));
    rt->call(rt->engine()->globalObject().property(u"drop"_s), QJSValue(), {});
    QVERIFY2(errors().isEmpty(), qPrintable(errors().join(u'\n')));
    play->click();
    QCOMPARE(api.sent.size(), 2);
    // Disconnecting what was never connected is the script's error, nothing worse.
    rt->call(rt->engine()->globalObject().property(u"stranger"_s), QJSValue(), {});
    QCOMPARE(errors().size(), 1);
    QVERIFY(errors().first().contains(u"not connected"_s));
}

void TstQuibRuntime::bare_engine() {
    auto rt = make(REMOTE_FORM, R"(
quib_host_api.send([typeof console, typeof print, typeof Qt, typeof gc, typeof require,
                    typeof XMLHttpRequest, typeof qsTr].join(" "));
)"_ba);
    QVERIFY2(rt, qPrintable(error));
    QCOMPARE(
        api.sent,
        QStringList{u"undefined undefined undefined undefined undefined undefined undefined"_s});
}

void TstQuibRuntime::refused_forms_data() {
    QTest::addColumn<QByteArray>("ui");
    QTest::addColumn<QString>("logged");
    QTest::newRow("text browser") << form(item(R"(<widget class="QTextBrowser" name="b"/>)"_ba))
                                  << u"class QTextBrowser is not allowed"_s;
    QTest::newRow("nested in a group box")
        << form(item(
               R"(<widget class="QGroupBox" name="g"><layout class="QHBoxLayout" name="h"><item>
             <widget class="QFrame" name="f"><widget class="QQuickWidget" name="q"/></widget>
             </item></layout></widget>)"_ba))
        << u"class QQuickWidget is not allowed"_s;
    QTest::newRow("inside a tab page")
        << form(item(R"(<widget class="QTabWidget" name="tabs"><widget class="QWidget" name="page">
             <widget class="QOpenGLWidget" name="gl"/></widget></widget>)"_ba))
        << u"class QOpenGLWidget is not allowed"_s;
    QTest::newRow("custom widget")
        << form(item(R"(<widget class="QLabel" name="l"/>)"_ba),
                R"(<customwidgets><customwidget><class>Evil</class><extends>QLabel</extends>
                   <header>evil.h</header></customwidget></customwidgets>)"_ba)
        << u"custom widget Evil is not allowed"_s;
    QTest::newRow("element names in another case")
        << form(item(R"(<Widget class="QTextBrowser" name="b"/>)"_ba))
        << u"class QTextBrowser is not allowed"_s;
    QTest::newRow("custom widget in capitals")
        << form(item(R"(<widget class="QLabel" name="l"/>)"_ba),
                R"(<CUSTOMWIDGETS><CustomWidget><Class>Evil</Class><extends>QLabel</extends>
                   </CustomWidget></CUSTOMWIDGETS>)"_ba)
        << u"custom widget Evil is not allowed"_s;
    QTest::newRow("root class")
        << R"(<ui version="4.0"><widget class="QMainWindow" name="w"/></ui>)"_ba
        << u"class QMainWindow is not allowed"_s;
    QTest::newRow("layout class")
        << R"(<ui version="4.0"><widget class="QWidget" name="w"><layout class="QTableLayout" name="t"/></widget></ui>)"_ba
        << u"class QTableLayout is not allowed"_s;
    QTest::newRow("no class") << form(item(R"(<widget name="x"/>)"_ba))
                              << u"class (none) is not allowed"_s;
    QTest::newRow("image outside the package")
        << form(item(R"(<widget class="QLabel" name="l"><property name="pixmap">
             <pixmap>/usr/share/pixmaps/debian-logo.png</pixmap></property></widget>)"_ba))
        << u"image outside the package: /usr/share/pixmaps/debian-logo.png"_s;
    QTest::newRow("icon climbing out")
        << form(item(R"(<widget class="QPushButton" name="b"><property name="icon">
             <iconset><normaloff>../../etc/icon.png</normaloff></iconset></property></widget>)"_ba))
        << u"image outside the package: ../../etc/icon.png"_s;
}

void TstQuibRuntime::refused_forms() {
    QFETCH(QByteArray, ui);
    QFETCH(QString, logged);
    auto rt = make(ui, "quib_host_api.send('ran');"_ba);
    QVERIFY(!rt);
    QCOMPARE(error, u"Failed to instance QUIB"_s);
    QCOMPARE(errors().size(), 1);
    QCOMPARE(errors().first(), u"quib.ui: "_s + logged);
    QVERIFY(api.sent.isEmpty()); // no script ran
}

void TstQuibRuntime::loader_refuses_unlisted_classes() {
    // Behind the XML check, the loader itself creates nothing outside the list.
    SandboxUiLoader loader;
    QVERIFY(loader.pluginPaths().isEmpty());
    QWidget parent;
    QVERIFY(!loader.createWidget(u"QTextBrowser"_s, &parent, u"x"_s));
    QVERIFY(!loader.createLayout(u"QTableLayout"_s, &parent, u"y"_s));
    QCOMPARE(loader.refused(), (QStringList{u"QTextBrowser"_s, u"QTableLayout"_s}));
    QWidget* label = loader.createWidget(u"QLabel"_s, &parent, u"l"_s);
    QVERIFY(qobject_cast<QLabel*>(label));
    QCOMPARE(loader.refused().size(), 2);
    QVERIFY(is_allowed_form_class(u"QDial"_s));
    QVERIFY(!is_allowed_form_class(u"QFileDialog"_s));
}

void TstQuibRuntime::unreadable_forms_data() {
    QTest::addColumn<QByteArray>("ui");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not XML") << "<ui><widget class='QWidget' name='w'>"_ba;
}

void TstQuibRuntime::unreadable_forms() {
    QFETCH(QByteArray, ui);
    if (!ui.isEmpty())
        write(u"quib.ui"_s, ui);
    auto rt = QuibRuntime::create(
        dir->path(), &api,
        [this](LogLevel level, const QString& text) { logs << std::pair(level, text); }, &error);
    QVERIFY(!rt);
    QCOMPARE(error, u"Loading QUIB data failed"_s);
    QCOMPARE(errors().size(), 1);
    QVERIFY(errors().first().startsWith(u"quib.ui: "_s));
}

void TstQuibRuntime::runaway_scripts_data() {
    QTest::addColumn<QByteArray>("js");
    QTest::addColumn<bool>("on_click");
    QTest::addColumn<QString>("logged");
    // Stopped by the memory bound, not the clock.
    QTest::addColumn<bool>("grows");
    const QString limit =
        u"it ran for more than "_s + QString::number(fast().time.count()) + u" ms"_s;
    QTest::newRow("top level loop")
        << "var n = 0;\nwhile (true) n++;\n"_ba << false
        << u"script interrupted at quib.js (top level): "_s + limit << false;
    QTest::newRow("handler loop")
        << "var n = 0;\n\nplay.clicked.connect(function () { for (;;) n++; });\n"_ba << true
        << u"script interrupted at quib.js:3: "_s + limit << false;
    QTest::newRow("catching does not help")
        << "play.clicked.connect(function () { for (;;) { try { for (;;) {} } catch (e) {} } });"_ba
        << true << u"script interrupted at quib.js:1: "_s + limit << false;
    QTest::newRow("objects without end")
        << "play.clicked.connect(function () {\n var a = [];\n for (;;) a.push({ i: a.length, s: 'v' + a.length });\n});"_ba
        << true << u"script interrupted at quib.js:1: "_s << true;
    QTest::newRow("string doubling") << "var s = 'x';\nwhile (true) s += s;\n"_ba << false
                                     << u"script interrupted at quib.js (top level): "_s << true;
    QTest::newRow("straight doubling")
        << ("var s = 'x';\n"_ba + QByteArray("s += s;\n").repeated(31) + "s.indexOf('y');\n"_ba)
        << false << u"script interrupted at quib.js (top level): "_s << true;
    QTest::newRow("nested handler")
        << "volume.valueChanged.connect(function () { for (;;) {} });\nplay.clicked.connect(function () { volume.value = 5; quib_host_api.send('after'); });"_ba
        << true << u"script interrupted at quib.js:1: "_s << false;
}

void TstQuibRuntime::runaway_scripts() {
    QFETCH(QByteArray, js);
    QFETCH(bool, on_click);
    QFETCH(QString, logged);
    QFETCH(bool, grows);
    if (grows && under_valgrind())
        QSKIP("the process's growth under valgrind is valgrind's own");
    QElapsedTimer clock;
    clock.start();
    auto rt = make(REMOTE_FORM,
                   js + "\nplay.clicked.connect(function () { quib_host_api.send('click'); });"_ba);
    QVERIFY2(rt, qPrintable(error)); // the quib stays loaded
    QSignalSpy interrupted(rt.get(), &QuibRuntime::interrupted);
    auto* play = rt->root()->findChild<QPushButton*>(u"play"_s);
    if (on_click) {
        QVERIFY(!rt->inert());
        play->click();
    }
    QVERIFY(rt->inert());
    QCOMPARE(interrupted.size(), on_click ? 1 : 0);
    QCOMPARE(errors().size(), 1);
    QVERIFY2(errors().first().startsWith(logged), qPrintable(errors().first()));
    QVERIFY(!api.sent.contains(u"after"_s));
    // Inert: nothing of the script runs any more, nothing is logged again.
    api.sent.clear();
    play->click();
    QVERIFY(api.sent.isEmpty());
    QVERIFY(!rt->go_back());
    QCOMPARE(errors().size(), 1);
    if (!under_valgrind())
        QVERIFY(clock.elapsed() < 20000);
}

void TstQuibRuntime::host_calls_are_watched() {
    // A factory method the host calls, and a getter met on the way, run under the watchdog.
    auto rt = make(REMOTE_FORM, R"(
var factory = { create: function () { for (;;) {} } };
var tricky = {};
Object.defineProperty(tricky, 'create', { get: function () { for (;;) {} } });
)"_ba);
    QVERIFY2(rt, qPrintable(error));
    const QJSValue tricky = rt->engine()->globalObject().property(u"tricky"_s);
    QVERIFY(rt->call_method(tricky, u"create"_s).isUndefined());
    QVERIFY(rt->inert());
    QCOMPARE(errors().size(), 1);
    QVERIFY2(errors().first().startsWith(u"script interrupted at create(), called by the host: "_s),
             qPrintable(errors().first()));
    // Inert: the other one does not run at all.
    const QJSValue factory = rt->engine()->globalObject().property(u"factory"_s);
    QVERIFY(rt->call_method(factory, u"create"_s).isUndefined());
    QCOMPARE(errors().size(), 1);
}

void TstQuibRuntime::memory_growth_is_interrupted() {
    QCOMPARE(QuibRuntime::Limits().time, std::chrono::milliseconds(1000));
    if (under_valgrind())
        QSKIP("the process's growth under valgrind is valgrind's own");
    QuibRuntime::Limits limits;
    limits.time = std::chrono::seconds(20);
    limits.memory = int64_t(32) << 20;
    QElapsedTimer clock;
    clock.start();
    // Each step keeps 1 MiB more; 32 MiB are reached long before the time limit.
    auto rt = make(REMOTE_FORM, R"(
var kept = [];
play.clicked.connect(function () {
    for (;;) kept.push(new Uint8Array(1 << 20).fill(7));
});
)"_ba,
                   limits);
    QVERIFY2(rt, qPrintable(error));
    rt->root()->findChild<QPushButton*>(u"play"_s)->click();
    QVERIFY(rt->inert());
    QCOMPARE(
        errors(),
        QStringList{u"script interrupted at quib.js:3: it grew the process by more than 32 MiB"_s});
    QVERIFY(clock.elapsed() < 15000);
}

void TstQuibRuntime::bounded_allocations_data() {
    QTest::addColumn<QByteArray>("expression");
    QTest::newRow("buffer") << "new ArrayBuffer(1 << 30)"_ba;
    QTest::newRow("typed array") << "new Float64Array(1 << 27)"_ba;
    QTest::newRow("typed array from a length") << "new Uint8Array({ length: 1 << 30 })"_ba;
    QTest::newRow("repeat") << "'ab'.repeat(1 << 29)"_ba;
    QTest::newRow("padStart") << "'a'.padStart(1 << 30)"_ba;
    QTest::newRow("padEnd") << "'a'.padEnd(1 << 30, 'xy')"_ba;
    QTest::newRow("join") << "new Array(1 << 28).join('--')"_ba;
    QTest::newRow("buffer by the prototype's constructor")
        << "new ArrayBuffer.prototype.constructor(3 * (1 << 30))"_ba;
    QTest::newRow("typed array by an instance's constructor")
        << "new (new Float64Array(1).constructor)(1 << 28)"_ba;
    QTest::newRow("typed array by its prototype's constructor")
        << "new (Object.getPrototypeOf(new Int32Array(2)).constructor)(1 << 29)"_ba;
    QTest::newRow("array fill") << "new Array(3e8).fill(0)"_ba;
    QTest::newRow("Array.from a length") << "Array.from({ length: 3e8 })"_ba;
    QTest::newRow("replace expanding each match")
        << "'x'.repeat(1 << 20).replace(/x/g, '$&'.repeat(2048))"_ba;
    QTest::newRow("split into characters") << "'x'.repeat(1 << 24).split('')"_ba;
    QTest::newRow("array map") << "new Array(3e8).map(function (x) { return x; })"_ba;
    QTest::newRow("array filter") << "new Array(3e8).filter(function (x) { return true; })"_ba;
    QTest::newRow("array concat") << "[1].concat(new Array(3e8), [2])"_ba;
    QTest::newRow("array slice") << "new Array(3e8).slice(1)"_ba;
    QTest::newRow("array reverse") << "new Array(3e8).reverse()"_ba;
    QTest::newRow("JSON.stringify of a long array") << "JSON.stringify(new Array(1 << 25))"_ba;
    QTest::newRow("JSON.stringify of shared parts")
        << "(function () { var a = ['xxxxxxxx']; for (var i = 0; i < 24; ++i) a = [a, a];"
           " return JSON.stringify(a); })()"_ba;
}

void TstQuibRuntime::bounded_allocations() {
    QFETCH(QByteArray, expression);
    auto rt =
        make(REMOTE_FORM, "play.clicked.connect(function () {\n var big = "_ba + expression +
                              ";\n quib_host_api.send('made'); });\n"
                              "volume.valueChanged.connect(function () { quib_host_api.send('" +
                              "small ' + new Uint8Array(16).length + 'x'.repeat(3)); });"_ba);
    QVERIFY2(rt, qPrintable(error));
    rt->root()->findChild<QPushButton*>(u"play"_s)->click();
    QCOMPARE(errors().size(), 1);
    QVERIFY2(errors().first().contains(u"RangeError"_s), qPrintable(errors().first()));
    QVERIFY(!rt->inert()); // an error, not an interruption
    rt->root()->findChild<QDial*>(u"volume"_s)->setValue(3);
    QCOMPARE(api.sent, QStringList{u"small 16xxx"_s});
}

void TstQuibRuntime::bounded_natives_keep_working() {
    auto rt = make(REMOTE_FORM, R"(
play.clicked.connect(function () {
    var shared = { k: 'v"' };
    var a = [3, 1, 2].sort().map(function (x) { return x * 2; }).concat([7], 8);
    quib_host_api.send(JSON.stringify({ a: a, s: [shared, shared], r: a.slice(1).reverse(),
                                        f: a.filter(function (x) { return x > 4; }) }));
    quib_host_api.send(JSON.stringify([1, [2]], null, 1));
});
)"_ba);
    QVERIFY2(rt, qPrintable(error));
    rt->root()->findChild<QPushButton*>(u"play"_s)->click();
    QCOMPARE(errors(), QStringList());
    QCOMPARE(api.sent,
             (QStringList{
                 uR"({"a":[2,4,6,7,8],"s":[{"k":"v\""},{"k":"v\""}],"r":[8,7,6,4],"f":[6,7,8]})"_s,
                 u"[\n 1,\n [\n  2\n ]\n]"_s}));
}

void TstQuibRuntime::endless_recursion_is_an_error() {
    auto rt = make(REMOTE_FORM, R"(
function deeper(n) { return deeper(n + 1) + 1; }
play.clicked.connect(function () { deeper(0); quib_host_api.send('unreached'); });
volume.valueChanged.connect(function () { quib_host_api.send('still here'); });
)"_ba);
    QVERIFY2(rt, qPrintable(error));
    rt->root()->findChild<QPushButton*>(u"play"_s)->click();
    QCOMPARE(errors().size(), 1);
    QVERIFY2(errors().first().contains(u"RangeError: Maximum call stack size exceeded"_s),
             qPrintable(errors().first()));
    QVERIFY(!rt->inert());
    rt->root()->findChild<QDial*>(u"volume"_s)->setValue(3);
    QCOMPARE(api.sent, QStringList{u"still here"_s});
}

void TstQuibRuntime::script_errors_name_file_and_line() {
    auto rt = make(REMOTE_FORM, "var a = 1;\n\nnull.x = a;\nquib_host_api.send('unreached');"_ba);
    QVERIFY2(rt, qPrintable(error)); // the form stands, the script failed
    QCOMPARE(errors().size(), 1);
    QVERIFY2(errors().first().startsWith(u"script error at quib.js:3: TypeError"_s),
             qPrintable(errors().first()));
    QVERIFY(api.sent.isEmpty());
    QVERIFY(!rt->inert());
}

void TstQuibRuntime::second_forms() {
    write(u"knob.ui"_s, R"(<ui version="4.0"><widget class="QFrame" name="knob">
      <layout class="QVBoxLayout" name="v"><item><widget class="QDial" name="dial"/></item>
      <item><widget class="QLabel" name="value"/></item></layout></widget></ui>)"_ba);
    auto rt = make(REMOTE_FORM, R"(
function make(name) {
    var k = quib_host_api.add_quib("knob.ui", name);
    k.dial.valueChanged.connect(function (v) { k.value.text = name + " " + v; });
    return k;
}
)"_ba);
    QVERIFY2(rt, qPrintable(error));
    const QJSValue make = rt->engine()->globalObject().property(u"make"_s);
    const QJSValue one = rt->call(make, QJSValue(), {u"k1"_s});
    const QJSValue two = rt->call(make, QJSValue(), {u"k2"_s});
    auto* w1 = qobject_cast<QWidget*>(one.toQObject());
    auto* w2 = qobject_cast<QWidget*>(two.toQObject());
    QVERIFY(w1 && w2 && w1 != w2);
    QCOMPARE(w1->objectName(), u"k1"_s);
    // Loose forms have no parent and stay off the screen, even when the script shows them.
    QVERIFY(!w1->parent());
    rt->call(rt->engine()->evaluate(u"(function (k) { k.show(); })"_s), QJSValue(), {one});
    QVERIFY(w1->testAttribute(Qt::WA_DontShowOnScreen));
    QVERIFY(!w1->windowHandle() || !w1->windowHandle()->isVisible());
    w2->findChild<QDial*>(u"dial"_s)->setValue(7);
    QCOMPARE(w2->findChild<QLabel*>(u"value"_s)->text(), u"k2 7"_s);
    QCOMPARE(w1->findChild<QLabel*>(u"value"_s)->text(), QString());
    // A host takes the widget: it lives on and keeps working.
    QWidget panel;
    w1->setParent(&panel);
    QVERIFY(!w1->testAttribute(Qt::WA_DontShowOnScreen));
    w1->findChild<QDial*>(u"dial"_s)->setValue(9);
    QCOMPARE(w1->findChild<QLabel*>(u"value"_s)->text(), u"k1 9"_s);
    QVERIFY(errors().isEmpty());
    QPointer<QWidget> untaken = w2;
    rt.reset();
    QCOMPARE(w1->parent(), &panel);
    QVERIFY(!untaken); // never taken: gone with the runtime
}

void TstQuibRuntime::form_paths_outside_the_package_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("parent") << u"../knob.ui"_s;
    QTest::newRow("absolute") << u"/tmp/knob.ui"_s;
    QTest::newRow("down and out") << u"sub/../../knob.ui"_s;
    QTest::newRow("not a form") << u"quib.js"_s;
    QTest::newRow("missing") << u"none.ui"_s;
    QTest::newRow("backslash") << u"sub\\knob.ui"_s;
}

void TstQuibRuntime::form_paths_outside_the_package() {
    QFETCH(QString, file);
    auto rt = make(REMOTE_FORM, "var x = 1;"_ba);
    QVERIFY2(rt, qPrintable(error));
    // A form right outside the package, as a climbing path would reach it.
    QFile outside(QFileInfo(dir->path()).absolutePath() + u"/knob.ui"_s);
    QVERIFY(!rt->instance_form(file, u"k"_s));
    QCOMPARE(errors().size(), 1);
}

void TstQuibRuntime::go_back() {
    {
        auto rt =
            make(REMOTE_FORM, "var pages = 2;\nfunction go_back() { return --pages > 0; }"_ba);
        QVERIFY(rt->go_back());
        QVERIFY(!rt->go_back());
    }
    {
        auto rt = make(REMOTE_FORM, "var nothing = 0;"_ba);
        QVERIFY(!rt->go_back());
    }
    QVERIFY(errors().isEmpty());
}

void TstQuibRuntime::handlers_end_with_the_runtime() {
    auto rt =
        make(REMOTE_FORM, "play.clicked.connect(function () { quib_host_api.send('click'); });"_ba);
    QVERIFY2(rt, qPrintable(error));
    QWidget host;
    QWidget* root = rt->root();
    root->setParent(&host);
    rt.reset();
    // The engine is gone; its handlers with it.
    root->findChild<QPushButton*>(u"play"_s)->click();
    QVERIFY(api.sent.isEmpty());
}

void TstQuibRuntime::wrapped_objects_cannot_be_destroyed() {
    auto rt = make(REMOTE_FORM, R"(
play.clicked.connect(function () { quib_root.destroy(); });
volume.valueChanged.connect(function () { quib_host_api.destroy(); });
)"_ba);
    QVERIFY2(rt, qPrintable(error));
    QPointer<QWidget> root = rt->root();
    root->findChild<QPushButton*>(u"play"_s)->click();
    root->findChild<QDial*>(u"volume"_s)->setValue(4);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(root);
    QCOMPARE(errors().size(), 2);
    QVERIFY(errors().first().contains(u"indestructible"_s));
}

void TstQuibRuntime::label_links_stay_inside() {
    // Neither the form nor the script makes a label open its links outside.
    auto rt =
        make(form(item(R"(<widget class="QLabel" name="link"><property name="openExternalLinks">
             <bool>true</bool></property><property name="text"><string>&lt;a href="http://example.org/"&gt;x&lt;/a&gt;</string></property></widget>)"_ba)),
             R"(
link.openExternalLinks = true;
quib_host_api.send(String(link.openExternalLinks));
link.linkActivated.connect(function (url) { quib_host_api.send(url); });
)"_ba);
    QVERIFY2(rt, qPrintable(error));
    auto* label = rt->root()->findChild<QLabel*>(u"link"_s);
    QVERIFY(label);
    QVERIFY(!label->openExternalLinks());
    QCOMPARE(api.sent, QStringList{u"false"_s});
    emit label->linkActivated(u"http://example.org/"_s);
    QCOMPARE(api.sent.last(), u"http://example.org/"_s);
    QVERIFY(errors().isEmpty());
}

QTEST_MAIN(TstQuibRuntime)
#include "tst_quib_runtime.moc"
