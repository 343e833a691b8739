// The keys bar: its layout file, its sticky modifiers, and the key events its
// taps and the keys typed meanwhile put on the wire.
#include "orvel_vnc/keys_bar.h"
#include "orvel_vnc/keys_layout.h"
#include "orvel_vnc/sticky_modifiers.h"
#include "orvel_vnc/x11keysyms.h"
#include "rfb_harness.h"
#include "tuvi/lib/canvas_style.h"
#include "vnc_input.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvel_vnc;
using namespace orvel_vnc::x11keysyms;
using vnc_test::key_input;
using vnc_test::key_msg;

namespace {
// "+ffe3 +63 -63 -ffe3"
QString text(const QList<KeyStep>& steps) {
    QStringList out;
    for (const KeyStep& s : steps)
        out << (s.down ? QLatin1Char('+') : QLatin1Char('-')) + QString::number(s.keysym, 16);
    return out.join(QLatin1Char(' '));
}

QByteArray msgs(const QList<KeyStep>& steps) {
    QByteArray b;
    for (const KeyStep& s : steps)
        b += key_msg(s.down, s.keysym);
    return b;
}
} // namespace

class TstKeysBar : public QObject {
    Q_OBJECT
  private slots:
    void built_in_layout();
    void layout_keys_data();
    void layout_keys();
    void layout_file();
    void sticky_modifiers_data();
    void sticky_modifiers();
    void taps_on_the_wire();
    void typed_keys_take_the_modifiers();
};

void TstKeysBar::built_in_layout() {
    const QList<KeyDef> keys = KeysLayout::built_in();
    QStringList labels;
    for (const KeyDef& k : keys)
        labels << k.label;
    for (const char* l : {"Esc", "Tab", "Ctrl", "Alt", "Super", "Shift", "Home", "End", "PgUp",
                          "PgDn", "Del", "F1", "F12", "Ctrl+Alt+Del"})
        QVERIFY2(labels.contains(QLatin1String(l)), l);
    QCOMPARE(text(keys.last().steps), QStringLiteral("+ffe3 +ffe9 +ffff -ffff -ffe9 -ffe3"));
    QCOMPARE(keys[labels.indexOf(QStringLiteral("Ctrl"))].modifier, XK_Control_L);
    QCOMPARE(text(keys[labels.indexOf(QStringLiteral("F12"))].steps),
             QStringLiteral("+ffc9 -ffc9"));
}

void TstKeysBar::layout_keys_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("keys"); // label=steps or label=mod:keysym, "; " between
    QTest::addColumn<bool>("left_out");
    QTest::newRow("press, hex and decimal")
        << QByteArray(R"({"keys": [{"label": "Esc", "press": ["0xff1b"]},
                                   {"label": "C-a", "press": [65507, "97"]}]})")
        << "Esc=+ff1b -ff1b; C-a=+ffe3 +61 -61 -ffe3" << false;
    QTest::newRow("modifier") << QByteArray(
                                     R"({"keys": [{"label": "Hyper", "modifier": "0xffed"}]})")
                              << "Hyper=mod:ffed" << false;
    QTest::newRow("macro") << QByteArray(R"({"keys": [{"label": "hi", "steps": [
                                  {"down": 104}, {"up": 104}, {"down": "0x69"}, {"up": "0x69"}]}]})")
                           << "hi=+68 -68 +69 -69" << false;
    QTest::newRow("a macro leaving a key down is left out")
        << QByteArray(R"({"keys": [{"label": "bad", "steps": [{"down": 104}]},
                                   {"label": "ok", "press": [104]}]})")
        << "ok=+68 -68" << true;
    QTest::newRow("a macro releasing what it never pressed is left out")
        << QByteArray(R"({"keys": [{"label": "bad", "steps": [{"up": 104}, {"down": 104}]}]})")
        << "" << true;
    QTest::newRow("no label, no keysym, bad keysyms")
        << QByteArray(R"({"keys": [{"press": [104]}, {"label": "x"}, {"label": "y", "press": []},
                                   {"label": "z", "press": ["0xzz"]}, {"label": "n", "press": [-5]},
                                   {"label": "big", "press": [4294967296]},
                                   {"label": "twice", "press": [97, 97]}]})")
        << "" << true;
}

void TstKeysBar::layout_keys() {
    QFETCH(QByteArray, json);
    QFETCH(QString, keys);
    QFETCH(bool, left_out);
    QString problem;
    QStringList got;
    for (const KeyDef& k : KeysLayout::parse(QJsonDocument::fromJson(json).object(), &problem))
        got << k.label + QLatin1Char('=') +
                   (k.modifier ? QStringLiteral("mod:") + QString::number(k.modifier, 16)
                               : text(k.steps));
    QCOMPARE(got.join(QStringLiteral("; ")), keys);
    QCOMPARE(!problem.isEmpty(), left_out);
}

void TstKeysBar::layout_file() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etc/vnc_keys.json"));
    QString problem;
    // Missing: the built-in keys, quietly.
    QCOMPARE(KeysLayout::load(path, &problem).size(), KeysLayout::built_in().size());
    QVERIFY(problem.isEmpty());
    QDir().mkpath(dir.filePath(QStringLiteral("etc")));
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write(R"({"version": 0, "keys": [{"label": "Esc", "press": [65307]}]})");
    QCOMPARE(KeysLayout::load(path, &problem).size(), 1);
    QVERIFY(problem.isEmpty());
    // Broken: the built-in keys, the reason told, the user's file kept as it was
    // with a copy aside.
    write("{\"version\": 0, \"keys\": [");
    QCOMPARE(KeysLayout::load(path, &problem).size(), KeysLayout::built_in().size());
    QVERIFY(problem.contains(path));
    QVERIFY(QFile::exists(path));
    QVERIFY(QFile::exists(path + QStringLiteral(".bad")));
    // No usable key: the built-in ones.
    problem.clear();
    write(R"({"version": 0, "keys": [{"label": "x"}]})");
    QCOMPARE(KeysLayout::load(path, &problem).size(), KeysLayout::built_in().size());
    QVERIFY(!problem.isEmpty());
}

void TstKeysBar::sticky_modifiers_data() {
    // Taps "C@0" (Ctrl at 0 s), "A@.1" (Alt), "k" a key (x), then the steps.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::newRow("latched for one key") << "C@0 k k"
                                         << "+ffe3 +78 -78 -ffe3 | +78 -78";
    QTest::newRow("two latched, released in reverse") << "C@0 A@1 k"
                                                      << "+ffe3 +ffe9 +78 -78 -ffe9 -ffe3";
    QTest::newRow("double tap locks until tapped again")
        << "C@0 C@.2 k k C@1 k"
        << "+ffe3 +78 -78 -ffe3 | +ffe3 +78 -78 -ffe3 | +78 -78";
    QTest::newRow("a slow second tap lets go") << "C@0 C@1 k"
                                               << "+78 -78";
    QTest::newRow("locked and latched together")
        << "C@0 C@.1 A@2 k k"
        << "+ffe3 +ffe9 +78 -78 -ffe9 -ffe3 | +ffe3 +78 -78 -ffe3";
}

void TstKeysBar::sticky_modifiers() {
    QFETCH(QString, script);
    QFETCH(QString, expected);
    StickyModifiers m;
    QStringList out;
    const QList<KeyStep> key{{'x', true}, {'x', false}};
    for (const QString& step : script.split(QLatin1Char(' '))) {
        if (step == QLatin1String("k")) {
            out << text(m.wrap(key));
            continue;
        }
        const quint32 mod = step[0] == QLatin1Char('C') ? XK_Control_L : XK_Alt_L;
        m.tap(mod, step.mid(2).toDouble());
    }
    QCOMPARE(out.join(QStringLiteral(" | ")), expected);
}

void TstKeysBar::taps_on_the_wire() {
    RfbHarness h;
    h.establish(64, 48);
    KeysBar bar;
    tuvi::canvas_style::apply(&bar); // the theme of a task's canvas
    bar.initialize(h.c);
    bar.show();
    h.s->take_written();
    // Every label whole, every key a finger's size.
    QCoreApplication::processEvents();
    for (QPushButton* b : bar.findChildren<QPushButton*>()) {
        QVERIFY2(b->width() >=
                     b->fontMetrics().horizontalAdvance(b->text()) + 2 * KeysBar::KEY_PADDING,
                 qPrintable(b->text()));
        QVERIFY(b->height() >= KeysBar::KEY_SIZE && b->width() >= KeysBar::KEY_SIZE);
    }
    QPushButton* ctrl = bar.key_button(QStringLiteral("Ctrl"));
    QPushButton* alt = bar.key_button(QStringLiteral("Alt"));
    QPushButton* esc = bar.key_button(QStringLiteral("Esc"));
    QVERIFY(ctrl && alt && esc);
    // A latched modifier sends nothing by itself and shows lit.
    ctrl->click();
    QVERIFY(ctrl->isChecked());
    QCOMPARE(h.s->take_written(), QByteArray());
    esc->click();
    QCOMPARE(
        h.s->take_written(),
        msgs({{XK_Control_L, true}, {XK_Escape, true}, {XK_Escape, false}, {XK_Control_L, false}}));
    QVERIFY(!ctrl->isChecked());
    // Ctrl+Alt+Del is one key; latched Ctrl is not sent twice around it.
    ctrl->click();
    bar.key_button(QStringLiteral("Ctrl+Alt+Del"))->click();
    QCOMPARE(h.s->take_written(), msgs({{XK_Control_L, true},
                                        {XK_Alt_L, true},
                                        {XK_Delete, true},
                                        {XK_Delete, false},
                                        {XK_Alt_L, false},
                                        {XK_Control_L, false}}));
    // Locked: lit and bold until tapped again.
    alt->click();
    alt->click();
    QVERIFY(alt->isChecked() && alt->property("locked").toBool());
    esc->click();
    esc->click();
    QCOMPARE(h.s->take_written(), msgs({{XK_Alt_L, true},
                                        {XK_Escape, true},
                                        {XK_Escape, false},
                                        {XK_Alt_L, false},
                                        {XK_Alt_L, true},
                                        {XK_Escape, true},
                                        {XK_Escape, false},
                                        {XK_Alt_L, false}}));
    alt->click();
    QVERIFY(!alt->isChecked() && !alt->property("locked").toBool());
    QVERIFY(!bar.modifiers().any());
}

void TstKeysBar::typed_keys_take_the_modifiers() {
    RfbHarness h;
    h.establish(64, 48);
    KeysBar bar;
    bar.initialize(h.c);
    bar.show();
    h.s->take_written();
    auto type = [&](int key, const QString& t, bool pressed) {
        const platform::InputEvent e = key_input(key, t, pressed);
        bar.before_key(e);
        h.c->process_key_event(e);
        bar.after_key(e);
    };
    // Ctrl latched, then "c" typed: Ctrl around it, released after its release.
    bar.key_button(QStringLiteral("Ctrl"))->click();
    type(Qt::Key_C, QStringLiteral("c"), true);
    QCOMPARE(h.s->take_written(), msgs({{XK_Control_L, true}, {'c', true}}));
    QVERIFY(!bar.key_button(QStringLiteral("Ctrl"))->isChecked());
    type(Qt::Key_C, QStringLiteral("c"), false);
    QCOMPARE(h.s->take_written(), msgs({{'c', false}, {XK_Control_L, false}}));
    // The next key goes alone.
    type(Qt::Key_D, QStringLiteral("d"), true);
    type(Qt::Key_D, QStringLiteral("d"), false);
    QCOMPARE(h.s->take_written(), msgs({{'d', true}, {'d', false}}));
    // Hidden while the typed key is down: the modifier's release goes at once.
    bar.key_button(QStringLiteral("Shift"))->click();
    type(Qt::Key_E, QStringLiteral("e"), true);
    h.s->take_written();
    bar.hide();
    QCOMPARE(h.s->take_written(), msgs({{XK_Shift_L, false}}));
    type(Qt::Key_E, QStringLiteral("e"), false);
    QCOMPARE(h.s->take_written(), msgs({{'e', false}}));
}

QTEST_MAIN(TstKeysBar)
#include "tst_keys_bar.moc"
