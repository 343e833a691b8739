#include "orvel_vnc/scancode2keysym.h"
#include "rfb_harness.h"

#include <QVector2D>
#include <QVector3D>

using namespace rfb_fake;
using C = orvel_vnc::Connection;

namespace {
QByteArray key_msg(bool down, quint32 sym) { return u8(4) + u8(down ? 1 : 0) + u16(0) + u32(sym); }
QByteArray pointer(int mask, int x, int y) { return u8(5) + u8(mask) + u16(x) + u16(y); }

// One device key event: pressed or released, Qt key, modifiers, text, scan code.
struct Key {
    bool down = true;
    int key = 0;
    int mods = 0;
    QString text;
    int scan = 0;
};
using Keys = QList<Key>;

platform::InputEvent key_event(const Key& k) {
    platform::InputEvent ev;
    ev.kind = platform::InputEvent::Key;
    ev.pressed = k.down;
    ev.key = k.key;
    ev.modifiers = k.mods;
    ev.text = k.text;
    ev.scan_code = k.scan;
    return ev;
}

// Press and release of one key, and the KeyEvents of a keysym going down and up.
Keys stroke(int key, int mods, const QString& text, int scan = 0) {
    return {{true, key, mods, text, scan}, {false, key, mods, text, scan}};
}
QByteArray down_up(quint32 sym) {
    return key_msg(true, sym) + key_msg(false, sym);
}

constexpr int SHIFT = Qt::ShiftModifier, CTRL = Qt::ControlModifier, ALT = Qt::AltModifier;
constexpr int KP = Qt::KeypadModifier;
constexpr quint32 SHIFT_L = 0xffe1, CONTROL_L = 0xffe3, ALT_L = 0xffe9;

// Text typed on a US keyboard as Qt reports it: capitals and '!' with Shift
// held around them (Shift's own scan code 50, each key's its character code).
Keys typed(const QString& text, QByteArray* expected) {
    Keys keys;
    for (QChar ch : text) {
        const bool shifted = ch.isUpper() || ch == QLatin1Char('!');
        const int key = ch.toUpper().unicode();
        if (shifted) {
            keys << Key{true, Qt::Key_Shift, SHIFT, QString(), 50};
            *expected += key_msg(true, SHIFT_L);
        }
        keys << stroke(key, shifted ? SHIFT : 0, QString(ch), ch.unicode());
        *expected += down_up(ch.unicode());
        if (shifted) {
            keys << Key{false, Qt::Key_Shift, 0, QString(), 50};
            *expected += key_msg(false, SHIFT_L);
        }
    }
    return keys;
}
} // namespace

Q_DECLARE_METATYPE(Keys)

class TstRfbInput : public QObject {
    Q_OBJECT
private slots:
    void pointer_position_values_data();
    void pointer_position_values();
    void speed_values_data();
    void speed_values();
    void pointer_tick();
    void pointer_timer_runs_after_init();
    void buttons();
    void typing_data();
    void typing();
    void clipboard_data();
    void clipboard();
    void key_events_data();
    void key_events();
    void key_sequences_data();
    void key_sequences();
    void releases_follow_the_press();
    void release_input_frees_keys_and_buttons();
    void connection_end_releases_before_closing_data();
    void connection_end_releases_before_closing();
    void button_changes_within_a_tick_all_go_out();
    void failed_handshake_sends_no_release();
    void scan_code_map_data();
    void scan_code_map();
    void no_input_during_handshake_data();
    void no_input_during_handshake();
};

void TstRfbInput::pointer_position_values_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<double>("expected");
    // Desktop 1024 x 768.
    QTest::newRow("whole number") << QVariant(300) << false << 300.0;
    QTest::newRow("long long") << QVariant(qlonglong(12)) << false << 12.0;
    QTest::newRow("real: fraction") << QVariant(0.25) << false << 256.0;
    QTest::newRow("real 0.5 of height") << QVariant(0.5) << true << 384.0;
    QTest::newRow("text with dot") << QVariant(QStringLiteral("0.25")) << false << 256.0;
    QTest::newRow("text whole") << QVariant(QStringLiteral("300")) << false << 300.0;
    QTest::newRow("text no number") << QVariant(QStringLiteral("abc")) << false << 0.0;
    QTest::newRow("vector x") << QVariant(QPointF(10, 20)) << false << 10.0;
    QTest::newRow("vector y") << QVariant(QPointF(10, 20)) << true << 20.0;
    QTest::newRow("vector2d y") << QVariant(QVector2D(10, 20)) << true << 20.0;
    QTest::newRow("vector3d x") << QVariant(QVector3D(7, 8, 9)) << false << 7.0;
    QTest::newRow("clamped to width") << QVariant(2000) << false << 1024.0;
    QTest::newRow("clamped to height") << QVariant(2000) << true << 768.0;
    QTest::newRow("negative") << QVariant(-5) << false << 0.0;
    QTest::newRow("no value") << QVariant() << false << 0.0;
    QTest::newRow("true") << QVariant(true) << false << 0.0;
    QTest::newRow("false") << QVariant(false) << true << 0.0;
}

void TstRfbInput::pointer_position_values() {
    QFETCH(QVariant, value);
    QFETCH(bool, vertical);
    QFETCH(double, expected);
    RfbHarness h;
    h.establish(1024, 768);
    h.c->set_pointer_pos_x(500);
    h.c->set_pointer_pos_y(500);
    if (vertical)
        h.c->set_pointer_pos_y(value);
    else
        h.c->set_pointer_pos_x(value);
    const QPointF p = h.c->get_pointer_fpos();
    QCOMPARE(vertical ? p.y() : p.x(), expected);
    QVERIFY(h.s->written.isEmpty()); // only the next tick sends
    h.c->pointer_step();
    const int x = vertical ? 500 : int(expected), y = vertical ? int(expected) : 500;
    QCOMPARE(h.s->take_written(), pointer(0, x, y));
    QCOMPARE(h.c->get_pointer_pos(), QPoint(x, y));
}

void TstRfbInput::speed_values_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("speed real") << "speed" << QVariant(0.5) << 0.5;
    QTest::newRow("speed text") << "speed" << QVariant(QStringLiteral("-2.5")) << -2.5;
    QTest::newRow("speed text no number") << "speed" << QVariant(QStringLiteral("x")) << 0.0;
    QTest::newRow("speed no value") << "speed" << QVariant() << 0.0;
    QTest::newRow("speed clamped up") << "speed" << QVariant(11) << 10.0;
    QTest::newRow("speed clamped down") << "speed" << QVariant(-50.0) << -10.0;
    QTest::newRow("multiplier no value") << "mult" << QVariant() << 10.0;
    QTest::newRow("multiplier abc") << "mult" << QVariant(QStringLiteral("abc")) << 1.0;
    QTest::newRow("multiplier text") << "mult" << QVariant(QStringLiteral("42")) << 42.0;
    QTest::newRow("multiplier clamped") << "mult" << QVariant(1000) << 100.0;
}

void TstRfbInput::speed_values() {
    QFETCH(QString, op);
    QFETCH(QVariant, value);
    QFETCH(double, expected);
    RfbHarness h;
    QCOMPARE(h.c->get_pointer_speed_multiplier(), 20.0);
    if (op == QLatin1String("speed")) {
        h.c->set_pointer_speed_x(value);
        h.c->set_pointer_speed_y(value);
        QCOMPARE(h.c->get_pointer_speed(), QPointF(expected, expected));
    } else {
        h.c->set_pointer_speed_multiplier(value);
        QCOMPARE(h.c->get_pointer_speed_multiplier(), expected);
    }
}

void TstRfbInput::pointer_tick() {
    RfbHarness h;
    h.establish(35, 20);
    h.c->set_pointer_speed_x(0.5); // 10 pixels a tick at multiplier 20
    QByteArray expected = pointer(0, 10, 0) + pointer(0, 20, 0) + pointer(0, 30, 0) + pointer(0, 35, 0);
    for (int i = 0; i < 6; ++i)
        h.c->pointer_step();
    QCOMPARE(h.s->take_written(), expected); // stops at the width, then nothing
    h.c->set_pointer_speed_x(-0.0125); // moves by 0.25: 34.75, 34.5, 34.25, 34
    for (int i = 0; i < 4; ++i)
        h.c->pointer_step();
    QCOMPARE(h.s->take_written(), pointer(0, 34, 0));
}

void TstRfbInput::pointer_timer_runs_after_init() {
    RfbHarness h;
    h.open();
    h.fx.engine().advance(0.5);
    QVERIFY(h.s->written.isEmpty()); // no pointer events before ServerInit
    h.feed("RFB 003.003\n");
    h.feed(u32(1) + server_init(50, 50, ""));
    h.s->take_written();
    h.fx.engine().advance(0.5);
    // The first tick sends once (ipos starts at -1); no motion sends nothing more.
    QCOMPARE(h.s->take_written(), pointer(0, 0, 0));
}

void TstRfbInput::buttons() {
    RfbHarness h;
    h.establish();
    h.c->pointer_step();
    h.s->take_written();
    h.c->set_button_pressed(3, true);
    QVERIFY(h.s->written.isEmpty());
    h.c->pointer_step();
    QCOMPARE(h.s->take_written(), pointer(4, 0, 0));
    h.c->set_button_pressed(1, QStringLiteral("yes"));
    h.c->set_button_pressed(8, 1);
    h.c->pointer_step(); // each change of the mask goes out, in order
    QCOMPARE(h.s->take_written(), pointer(5, 0, 0) + pointer(0x85, 0, 0));
    h.c->set_button_pressed(3, QVariant());
    h.c->set_button_pressed(9, true); // no such button
    h.c->send_pointer();
    QCOMPARE(h.s->take_written(), pointer(0x81, 0, 0));
    QCOMPARE(h.c->get_button_mask(), 0x81);
}

void TstRfbInput::typing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Ab") << "Ab" << (key_msg(1, 0x41) + key_msg(0, 0x41) + key_msg(1, 0x62) + key_msg(0, 0x62));
    QTest::newRow("latin-1") << QString::fromLatin1("\xe9") << (key_msg(1, 0xe9) + key_msg(0, 0xe9));
    QTest::newRow("line feed is Return") << "\n" << (key_msg(1, 0xff0d) + key_msg(0, 0xff0d));
    QTest::newRow("tab") << "\t" << (key_msg(1, 0xff09) + key_msg(0, 0xff09));
    QTest::newRow("other control dropped") << QString(QChar(7)) << QByteArray();
    QTest::newRow("beyond latin-1: unicode keysym")
        << QString(QChar(0x0101)) << (key_msg(1, 0x01000101) + key_msg(0, 0x01000101));
    QTest::newRow("euro sign: EuroSign")
        << QString(QChar(0x20ac)) << (key_msg(1, 0x20ac) + key_msg(0, 0x20ac));
    QTest::newRow("outside the BMP") << QString::fromUcs4(U"\U0001F600")
                                     << (key_msg(1, 0x0101f600) + key_msg(0, 0x0101f600));
}

void TstRfbInput::typing() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    RfbHarness h;
    h.establish();
    h.c->send_text(text);
    QCOMPARE(h.s->take_written(), bytes);
    h.c->send_char(QStringLiteral("ab")); // not one character
    h.c->send_char(QString());
    QVERIFY(h.s->written.isEmpty());
}

void TstRfbInput::clipboard_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << "" << (u8(6) + QByteArray(3, '\0') + u32(0));
    QTest::newRow("latin-1") << QString::fromLatin1("a\xe9") << (u8(6) + QByteArray(3, '\0') + u32(2) + "a\xe9");
    QTest::newRow("beyond latin-1") << QString::fromUcs4(U"x\u20ac\U0001F600")
                                    << (u8(6) + QByteArray(3, '\0') + u32(3) + "x??");
}

void TstRfbInput::clipboard() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    RfbHarness h;
    h.establish();
    h.c->send_clipboard(text);
    QCOMPARE(h.s->take_written(), bytes);
}

void TstRfbInput::key_events_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<qint64>("keysym"); // -1: dropped
    QTest::newRow("character") << int(Qt::Key_A) << 0 << "a" << true << qint64('a');
    QTest::newRow("line feed") << int(Qt::Key_Return) << 0 << "\n" << true << qint64(0xff0d);
    QTest::newRow("carriage return: the key's keysym")
        << int(Qt::Key_Return) << 0 << "\r" << false << qint64(0xff0d);
    QTest::newRow("map: F5 up") << int(Qt::Key_F5) << 0 << "" << false << qint64(0xffc2);
    QTest::newRow("keypad period") << int(Qt::Key_Period) << int(Qt::KeypadModifier) << "" << true
                                   << qint64(0x2e);
    QTest::newRow("keypad 7") << int(Qt::Key_7) << int(Qt::KeypadModifier) << "" << true
                              << qint64(0xffb7);
    QTest::newRow("keypad Home falls back") << int(Qt::Key_Home) << int(Qt::KeypadModifier) << ""
                                            << true << qint64(0xff50);
    QTest::newRow("char beyond 255: unicode keysym")
        << int(Qt::Key_A) << 0 << QString(QChar(0x0101)) << true << qint64(0x01000101);
    QTest::newRow("euro sign: EuroSign")
        << int(Qt::Key_E) << 0 << QString(QChar(0x20ac)) << true << qint64(0x20ac);
    QTest::newRow("unknown dropped") << int(Qt::Key_Camera) << 0 << "" << true << qint64(-1);
}

void TstRfbInput::key_events() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, pressed);
    QFETCH(qint64, keysym);
    RfbHarness h;
    h.establish();
    platform::InputEvent ev;
    ev.kind = platform::InputEvent::Key;
    ev.key = key;
    ev.modifiers = modifiers;
    ev.text = text;
    ev.pressed = pressed;
    h.c->process_key_event(ev);
    QCOMPARE(h.s->take_written(), keysym < 0 ? QByteArray() : key_msg(pressed, quint32(keysym)));
}

void TstRfbInput::key_sequences_data() {
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QByteArray>("bytes");
    // Qt's key events carry control characters for these keys: the keys' keysyms go out.
    QTest::newRow("Return") << stroke(Qt::Key_Return, 0, QStringLiteral("\r")) << down_up(0xff0d);
    QTest::newRow("keypad Enter") << stroke(Qt::Key_Enter, KP, QStringLiteral("\r"))
                                  << down_up(0xff8d);
    QTest::newRow("BackSpace") << stroke(Qt::Key_Backspace, 0, QStringLiteral("\b"))
                               << down_up(0xff08);
    QTest::newRow("Tab") << stroke(Qt::Key_Tab, 0, QStringLiteral("\t")) << down_up(0xff09);
    QTest::newRow("Delete") << stroke(Qt::Key_Delete, 0, QStringLiteral("\x7f")) << down_up(0xffff);
    QTest::newRow("Escape") << stroke(Qt::Key_Escape, 0, QStringLiteral("\x1b")) << down_up(0xff1b);
    QTest::newRow("Escape text of an unknown key")
        << stroke(0, 0, QStringLiteral("\x1b")) << down_up(0xff1b);
    QTest::newRow("Shift+Tab (Backtab)")
        << (Keys{{true, Qt::Key_Shift, SHIFT, {}, 50}} +
            stroke(Qt::Key_Backtab, SHIFT, QStringLiteral("\t")) +
            Keys{{false, Qt::Key_Shift, 0, {}, 50}})
        << (key_msg(true, SHIFT_L) + down_up(0xff09) + key_msg(false, SHIFT_L));
    {
        QByteArray bytes;
        const Keys keys = typed(QStringLiteral("Hello, World!"), &bytes);
        QTest::newRow("Hello, World!") << keys << bytes;
    }
    // A letter with Ctrl or Alt: the letter's keysym, with the modifier held.
    QTest::newRow("Ctrl+C") << (Keys{{true, Qt::Key_Control, CTRL, {}, 37}} +
                                stroke(Qt::Key_C, CTRL, QStringLiteral("\x03"), 54) +
                                Keys{{false, Qt::Key_Control, 0, {}, 37}})
                            << (key_msg(true, CONTROL_L) + down_up('c') +
                                key_msg(false, CONTROL_L));
    QTest::newRow("Ctrl+Shift+C") << (Keys{{true, Qt::Key_Control, CTRL, {}, 37},
                                           {true, Qt::Key_Shift, CTRL | SHIFT, {}, 50}} +
                                      stroke(Qt::Key_C, CTRL | SHIFT, QStringLiteral("\x03"), 54) +
                                      Keys{{false, Qt::Key_Shift, CTRL, {}, 50},
                                           {false, Qt::Key_Control, 0, {}, 37}})
                                  << (key_msg(true, CONTROL_L) + key_msg(true, SHIFT_L) +
                                      down_up('C') + key_msg(false, SHIFT_L) +
                                      key_msg(false, CONTROL_L));
    QTest::newRow("Ctrl+[ is the bracket, not Escape")
        << stroke(Qt::Key_BracketLeft, CTRL, QStringLiteral("\x1b")) << down_up('[');
    QTest::newRow("Ctrl+C of an unknown key")
        << stroke(0, CTRL, QStringLiteral("\x03")) << down_up('c');
    QTest::newRow("Alt+x") << (Keys{{true, Qt::Key_Alt, ALT, {}, 64}} +
                               stroke(Qt::Key_X, ALT, QStringLiteral("x"), 53) +
                               Keys{{false, Qt::Key_Alt, 0, {}, 64}})
                           << (key_msg(true, ALT_L) + down_up('x') + key_msg(false, ALT_L));
    QTest::newRow("Alt+x without text") << stroke(Qt::Key_X, ALT, QString()) << down_up('x');
    // Releases send what the press sent, though Qt reports them otherwise.
    QTest::newRow("Shift+A, Shift released first")
        << Keys{{true, Qt::Key_Shift, SHIFT, {}, 50},
                {true, Qt::Key_A, SHIFT, QStringLiteral("A"), 38},
                {false, Qt::Key_Shift, 0, {}, 50},
                {false, Qt::Key_A, 0, QStringLiteral("a"), 38}}
        << (key_msg(true, SHIFT_L) + key_msg(true, 'A') + key_msg(false, SHIFT_L) +
            key_msg(false, 'A'));
    QTest::newRow("Shift+1, Shift released first: by scan code")
        << Keys{{true, Qt::Key_Shift, SHIFT, {}, 50},
                {true, Qt::Key_Exclam, SHIFT, QStringLiteral("!"), 10},
                {false, Qt::Key_Shift, 0, {}, 50},
                {false, Qt::Key_1, 0, QStringLiteral("1"), 10}}
        << (key_msg(true, SHIFT_L) + key_msg(true, '!') + key_msg(false, SHIFT_L) +
            key_msg(false, '!'));
    QTest::newRow("Ctrl released first")
        << Keys{{true, Qt::Key_Control, CTRL, {}, 37},
                {true, Qt::Key_C, CTRL, QStringLiteral("\x03"), 54},
                {false, Qt::Key_Control, 0, {}, 37},
                {false, Qt::Key_C, 0, QStringLiteral("c"), 54}}
        << (key_msg(true, CONTROL_L) + key_msg(true, 'c') + key_msg(false, CONTROL_L) +
            key_msg(false, 'c'));
    QTest::newRow("no scan code: by key code")
        << Keys{{true, Qt::Key_A, SHIFT, QStringLiteral("A")},
                {false, Qt::Key_A, 0, QStringLiteral("a")}}
        << (key_msg(true, 'A') + key_msg(false, 'A'));
    QTest::newRow("auto-repeat repeats the press")
        << Keys{{true, Qt::Key_A, SHIFT, QStringLiteral("A"), 38},
                {true, Qt::Key_A, 0, QStringLiteral("a"), 38},
                {false, Qt::Key_A, 0, QStringLiteral("a"), 38}}
        << (key_msg(true, 'A') + key_msg(true, 'A') + key_msg(false, 'A'));
    // Keypad and arrows (Qt marks arrows as keypad keys too).
    QTest::newRow("arrow left") << stroke(Qt::Key_Left, KP, QString()) << down_up(0xff51);
    QTest::newRow("arrow down") << stroke(Qt::Key_Down, 0, QString()) << down_up(0xff54);
    QTest::newRow("keypad 7, Num Lock off")
        << stroke(Qt::Key_Home, KP, QString()) << down_up(0xff50);
    QTest::newRow("keypad 7 without text") << stroke(Qt::Key_7, KP, QString()) << down_up(0xffb7);
    QTest::newRow("keypad 7 and keypad-less 7 apart")
        << Keys{{true, Qt::Key_7, KP, QString()},
                {true, Qt::Key_7, 0, QString()},
                {false, Qt::Key_7, KP, QString()},
                {false, Qt::Key_7, 0, QString()}}
        << (key_msg(true, 0xffb7) + key_msg(true, '7') + key_msg(false, 0xffb7) +
            key_msg(false, '7'));
    QTest::newRow("keypad period") << stroke(Qt::Key_Period, KP, QString()) << down_up('.');
    // Beyond ISO 8859-1: the Unicode keysym, but the currency signs' own keysyms.
    QTest::newRow("euro sign") << stroke(Qt::Key_E, 0, QString(QChar(0x20ac)))
                               << down_up(0x20ac);
    QTest::newRow("Cyrillic") << stroke(0x416, 0, QString(QChar(0x0436))) << down_up(0x01000436);
    QTest::newRow("outside the BMP")
        << stroke(0, 0, QString::fromUcs4(U"\U0001F600")) << down_up(0x0101f600);
    QTest::newRow("unknown key without text")
        << stroke(Qt::Key_Camera, 0, QString()) << QByteArray();
}

void TstRfbInput::key_sequences() {
    QFETCH(Keys, keys);
    QFETCH(QByteArray, bytes);
    RfbHarness h;
    h.establish();
    for (const Key& k : keys)
        h.c->process_key_event(key_event(k));
    QCOMPARE(h.s->take_written(), bytes);
    // Nothing stays down.
    h.c->release_input();
    QCOMPARE(h.s->take_written(), QByteArray());
}

// A release whose press was never sent (pressed before input began) still goes out.
void TstRfbInput::releases_follow_the_press() {
    RfbHarness h;
    h.open();
    h.c->process_key_event(key_event({true, Qt::Key_A, SHIFT, QStringLiteral("A"), 38}));
    h.feed("RFB 003.008\n");
    h.feed(u8(1) + u8(1));
    h.feed(u32(0));
    h.feed(server_init(64, 48, "d"));
    h.s->take_written();
    h.c->process_key_event(key_event({false, Qt::Key_A, 0, QStringLiteral("a"), 38}));
    QCOMPARE(h.s->take_written(), key_msg(false, 'a'));
    h.c->release_input();
    QCOMPARE(h.s->take_written(), QByteArray());
}

void TstRfbInput::release_input_frees_keys_and_buttons() {
    RfbHarness h;
    h.establish();
    h.c->set_pointer_pos_x(7);
    h.c->pointer_step();
    h.c->process_key_event(key_event({true, Qt::Key_Control, CTRL, {}, 37}));
    h.c->process_key_event(key_event({true, Qt::Key_C, CTRL, QStringLiteral("\x03"), 54}));
    h.c->set_button_pressed(1, true);
    h.c->set_button_pressed(3, true);
    h.c->pointer_step();
    h.s->take_written();
    h.c->release_input();
    // The keys in the reverse order of their presses, then the buttons.
    QCOMPARE(h.s->take_written(),
             key_msg(false, 'c') + key_msg(false, CONTROL_L) + pointer(0, 7, 0));
    QCOMPARE(h.c->get_button_mask(), 0);
    h.c->release_input();
    h.c->pointer_step();
    QCOMPARE(h.s->take_written(), QByteArray());
    // The keys' own releases, coming late, are plain releases.
    h.c->process_key_event(key_event({false, Qt::Key_C, 0, QStringLiteral("c"), 54}));
    QCOMPARE(h.s->take_written(), key_msg(false, 'c'));
}

namespace {
// A fake stream that, like a socket, takes nothing once closed.
class ClosingStream : public rfb_fake::FakeStream {
  public:
    explicit ClosingStream(std::shared_ptr<rfb_fake::StreamState> s)
        : FakeStream(s), mS(std::move(s)) {}
    qint64 write(const char* src, qint64 len) override {
        return mS->closed ? -1 : FakeStream::write(src, len);
    }

  private:
    std::shared_ptr<rfb_fake::StreamState> mS;
};
} // namespace

void TstRfbInput::connection_end_releases_before_closing_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("connect again") << "connect";
    QTest::newRow("server error") << "error";
    QTest::newRow("destroyed") << "destroy";
}

void TstRfbInput::connection_end_releases_before_closing() {
    QFETCH(QString, end);
    RfbHarness h;
    h.c->set_stream_factory([st = h.s] { return std::make_unique<ClosingStream>(st); });
    h.establish();
    h.c->pointer_step();
    h.c->process_key_event(key_event({true, Qt::Key_Shift, SHIFT, {}, 50}));
    h.c->set_button_pressed(2, true);
    h.c->pointer_step();
    h.s->take_written();
    const QByteArray released = key_msg(false, SHIFT_L) + pointer(0, 0, 0);
    if (end == QLatin1String("connect")) {
        QVERIFY(h.c->connect_to_server(QStringLiteral("127.0.0.1"), 5901));
    } else if (end == QLatin1String("error")) {
        h.feed(u8(3) + QByteArray(3, '\0') + u32(0x7fffffff)); // a cut text too long
        QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    } else {
        delete std::exchange(h.c, nullptr);
    }
    // The stream takes nothing once closed: the releases went out before.
    QCOMPARE(h.s->take_written(), released);
    if (h.c) {
        QCOMPARE(h.c->get_button_mask(), 0);
        h.c->release_input();
        QCOMPARE(h.s->take_written(), QByteArray());
    }
}

// A press and release within one pointer tick are two PointerEvents, in order.
void TstRfbInput::button_changes_within_a_tick_all_go_out() {
    RfbHarness h;
    h.establish();
    h.c->set_pointer_pos_x(5);
    h.c->set_pointer_pos_y(6);
    h.c->pointer_step();
    h.s->take_written();
    h.c->set_button_pressed(1, true);
    h.c->set_button_pressed(1, false);
    h.c->pointer_step();
    QCOMPARE(h.s->take_written(), pointer(1, 5, 6) + pointer(0, 5, 6));
    h.c->pointer_step();
    QCOMPARE(h.s->take_written(), QByteArray());
    // Setting a button as it is changes nothing but sends the pointer once.
    h.c->set_button_pressed(2, false);
    h.c->pointer_step();
    QCOMPARE(h.s->take_written(), pointer(0, 5, 6));
    // A double click and a press within one tick.
    for (bool down : {true, false, true, false, true})
        h.c->set_button_pressed(1, down);
    h.c->send_pointer();
    QCOMPARE(h.s->take_written(), pointer(1, 5, 6) + pointer(0, 5, 6) + pointer(1, 5, 6) +
                                      pointer(0, 5, 6) + pointer(1, 5, 6));
    // A flood within one tick is bounded, and still ends on the last mask.
    for (int i = 0; i < 1000; ++i)
        h.c->set_button_pressed(1, i % 2 == 1);
    h.c->pointer_step();
    const QByteArray out = h.s->take_written();
    QVERIFY(out.size() <= 6 * C::MAX_BUTTON_CHANGES);
    QCOMPARE(out.right(6), pointer(1, 5, 6));
    QCOMPARE(h.c->get_button_mask(), 1);
}

// A button pressed in the handshake never reached the server: a failure then
// sends no release into the handshake.
void TstRfbInput::failed_handshake_sends_no_release() {
    RfbHarness h;
    h.open();
    h.c->set_button_pressed(1, true);
    h.c->process_key_event(key_event({true, Qt::Key_Shift, SHIFT, {}, 50}));
    h.feed("RFB 003.008\n");
    h.s->take_written();
    h.feed(u8(0) + u32(4) + "nope"); // no security types: the server's reason
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.s->take_written(), QByteArray());
}

void TstRfbInput::scan_code_map_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<qint64>("keysym");
    const int KP = Qt::KeypadModifier;
    const std::pair<int, qint64> rows[] = {
        {Qt::Key_Escape, 0xff1b}, {Qt::Key_Tab, 0xff09}, {Qt::Key_Backspace, 0xff08},
        {Qt::Key_Return, 0xff0d}, {Qt::Key_Enter, 0xff8d}, {KP | Qt::Key_Enter, 0xff8d},
        {Qt::Key_Insert, 0xff63}, {Qt::Key_Delete, 0xffff}, {Qt::Key_Pause, 0xff13},
        {Qt::Key_Print, 0xff61}, {Qt::Key_SysReq, 0xff15}, {Qt::Key_Clear, 0xff0b},
        {Qt::Key_Home, 0xff50}, {Qt::Key_End, 0xff57}, {Qt::Key_Left, 0xff51},
        {Qt::Key_Up, 0xff52}, {Qt::Key_Right, 0xff53}, {Qt::Key_Down, 0xff54},
        {Qt::Key_PageUp, 0xff55}, {Qt::Key_PageDown, 0xff56}, {Qt::Key_Shift, 0xffe1},
        {Qt::Key_Control, 0xffe3}, {Qt::Key_Meta, 0xffe7}, {Qt::Key_Alt, 0xffe9},
        {Qt::Key_CapsLock, 0xffe5}, {Qt::Key_NumLock, 0xff7f}, {Qt::Key_ScrollLock, 0xff14},
        {Qt::Key_F1, 0xffbe}, {Qt::Key_F16, 0xffcd}, {KP | Qt::Key_Asterisk, 0xffaa},
        {KP | Qt::Key_Slash, 0xffaf}, {KP | Qt::Key_Minus, 0xffad}, {KP | Qt::Key_Plus, 0xffab},
        {KP | Qt::Key_Period, 0x2e}, {KP | Qt::Key_0, 0xffb0}, {KP | Qt::Key_9, 0xffb9},
        {Qt::Key_Super_L, 0xffeb}, {Qt::Key_Super_R, 0xffec}, {Qt::Key_Menu, 0xff67},
        {Qt::Key_Hyper_L, 0xffed}, {Qt::Key_Hyper_R, 0xffee}, {Qt::Key_Help, 0xff6a},
        {Qt::Key_Back, 0x1008ff26}, {Qt::Key_Forward, 0x1008ff27}, {Qt::Key_Stop, 0x1008ff28},
        {Qt::Key_Refresh, 0x1008ff29}, {Qt::Key_VolumeDown, 0x1008ff11},
        {Qt::Key_VolumeMute, 0x1008ff12}, {Qt::Key_VolumeUp, 0x1008ff13},
        {Qt::Key_MediaPlay, 0x1008ff14}, {Qt::Key_MediaStop, 0x1008ff15},
        {Qt::Key_MediaPrevious, 0x1008ff16}, {Qt::Key_MediaNext, 0x1008ff17},
        {Qt::Key_MediaRecord, 0x1008ff1c}, {Qt::Key_HomePage, 0x1008ff18},
        {Qt::Key_Favorites, 0x1008ff30}, {Qt::Key_Search, 0x1008ff1b},
        {Qt::Key_Standby, 0x1008ff10}, {Qt::Key_OpenUrl, 0x1008ff38},
        {Qt::Key_LaunchMail, 0x1008ff19}, {Qt::Key_LaunchMedia, 0x1008ff32},
        {Qt::Key_Launch0, 0x1008ff40}, {Qt::Key_Launch9, 0x1008ff49},
        {Qt::Key_LaunchA, 0x1008ff4a}, {Qt::Key_LaunchF, 0x1008ff4f},
        {Qt::Key_Space, 0x20}, {Qt::Key_AsciiTilde, 0x7e}, {Qt::Key_QuoteLeft, 0x60},
        {Qt::Key_0, 0x30}, {Qt::Key_9, 0x39}, {Qt::Key_A, 0x41}, {Qt::Key_Z, 0x5a},
        {Qt::Key_nobreakspace, 0xa0}, {Qt::Key_questiondown, 0xbf}, {Qt::Key_Agrave, 0xc0},
        {Qt::Key_multiply, 0xd7}, {Qt::Key_THORN, 0xde}, {Qt::Key_ssharp, 0xdf},
        {Qt::Key_division, 0xf7}, {Qt::Key_ydiaeresis, 0xff},
    };
    for (const auto& [k, sym] : rows)
        QTest::newRow(qPrintable(QString::number(k, 16))) << k << sym;
}

void TstRfbInput::scan_code_map() {
    QFETCH(int, key);
    QFETCH(qint64, keysym);
    const auto& map = orvel_vnc::scancode2keysym();
    QCOMPARE(map.size(), 234);
    QVERIFY(map.contains(key));
    QCOMPARE(qint64(map.value(key)), keysym);
    // No lower-case letter keys and no small accented letters other than those named.
    QVERIFY(!map.contains('a') && !map.contains(0xe0) && !map.contains(0xfe));
}

// Input messages in the middle of the handshake would be read by the server as
// handshake bytes: before the server messages they are not sent.
void TstRfbInput::no_input_during_handshake_data() {
    QTest::addColumn<int>("state");
    QTest::newRow("connecting") << int(C::CS_CONNECTING);
    QTest::newRow("protocol version") << int(C::CS_RECEIVE_PROTOCOL_VERSION);
    QTest::newRow("security") << int(C::CS_RECEIVE_SECURITY_MSG);
    QTest::newRow("waiting for password") << int(C::CS_WAITING_FOR_PASSWORD);
    QTest::newRow("security result") << int(C::CS_RECEIVE_SECURITY_RESULT_MSG);
    QTest::newRow("server init") << int(C::CS_RECEIVE_SERVER_INIT_MSG);
}

void TstRfbInput::no_input_during_handshake() {
    QFETCH(int, state);
    RfbHarness h;
    h.s->status = orvel_vnc::RfbStream::STATUS_CONNECTING;
    QVERIFY(h.c->connect_to_server(QStringLiteral("x"), 5900));
    h.tick();
    h.s->status = orvel_vnc::RfbStream::STATUS_CONNECTED;
    const QList<QByteArray> server = {QByteArray(), QByteArray("RFB 003.008\n"), u8(1) + u8(2),
                                      QByteArray(16, 'c'), u32(0)};
    const QList<int> path = {C::CS_CONNECTING,
                             C::CS_RECEIVE_PROTOCOL_VERSION,
                             C::CS_RECEIVE_SECURITY_MSG,
                             C::CS_WAITING_FOR_PASSWORD,
                             C::CS_RECEIVE_SECURITY_RESULT_MSG,
                             C::CS_RECEIVE_SERVER_INIT_MSG};
    for (int i = 0; path[i] != state; ++i) {
        h.feed(server[i]);
        if (path[i + 1] == C::CS_WAITING_FOR_PASSWORD) {
            QCOMPARE(h.c->get_connection_state(), C::CS_WAITING_FOR_PASSWORD);
            if (state != C::CS_WAITING_FOR_PASSWORD)
                h.c->set_password(QStringLiteral("pw"));
        }
    }
    QCOMPARE(h.c->get_connection_state(), state);
    h.s->take_written();
    platform::InputEvent ev;
    ev.kind = platform::InputEvent::Key;
    ev.key = Qt::Key_F1;
    ev.pressed = true;
    h.c->process_key_event(ev);
    h.c->set_key_pressed(0x41);
    h.c->send_text(QStringLiteral("ab"));
    h.c->send_clipboard(QStringLiteral("clip"));
    h.c->set_button_pressed(1, true);
    h.c->send_pointer();
    h.c->pointer_step();
    QVERIFY(h.s->written.isEmpty());
    QCOMPARE(h.c->send_buffer_size(), 0);
    QCOMPARE(h.c->get_pointer_pos(), QPoint(-1, -1));
    // Once the server messages begin, input flows, and the pointer's first
    // event carries the button pressed before.
    if (state != C::CS_RECEIVE_SERVER_INIT_MSG)
        return;
    h.feed(server_init(40, 30, "d"));
    QCOMPARE(h.s->take_written(), init_messages(40, 30));
    h.c->pointer_step();
    h.c->set_key_pressed(0x41);
    QCOMPARE(h.s->take_written(), pointer(1, 0, 0) + key_msg(true, 0x41));
}

QTEST_MAIN(TstRfbInput)
#include "tst_rfb_input.moc"
