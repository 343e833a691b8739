#include "orvel_vnc/rfb_handler.h"
#include "orvel_vnc/xt_scan_code.h"
#include "rfb_harness.h"

#include <QSignalSpy>

using namespace rfb_fake;
using C = orvel_vnc::Connection;

namespace {
constexpr qint32 EXTENDED_KEY = -258, LED_STATE = -261, QEMU_LED_STATE = -262;
constexpr int SHIFT = Qt::ShiftModifier;

QByteArray key_msg(bool down, quint32 sym) {
    return u8(4) + u8(down ? 1 : 0) + u16(0) + u32(sym);
}
QByteArray qemu_key(bool down, quint32 sym, quint32 xt) {
    return u8(255) + u8(0) + u16(down ? 1 : 0) + u32(sym) + u32(xt);
}
// The server's acknowledgement of extended key events, as QEMU sends it.
QByteArray ack() {
    return fb_update(1) + rect_header(0, 0, 64, 48, EXTENDED_KEY);
}
QByteArray leds(qint32 encoding, int bits) {
    return fb_update(1) + rect_header(0, 0, 1, 1, encoding) + u8(bits);
}

// A device key event: pressed, Qt key, modifiers, text, native scan code (an X
// key code on this platform: evdev + 8).
struct Key {
    bool down;
    int key;
    int mods;
    QString text;
    int scan;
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
} // namespace

Q_DECLARE_METATYPE(Keys)

// The keyboard pseudo-encodings: QEMU extended key events once the server has
// acknowledged them, and the LED state the server reports.
class TstRfbKeyboard : public QObject {
    Q_OBJECT
  private slots:
    void xt_codes_data();
    void xt_codes();
    void key_events_data();
    void key_events();
    void release_input_sends_extended_releases();
    void new_connection_forgets_the_server();
    void led_state_data();
    void led_state();
};

void TstRfbKeyboard::xt_codes_data() {
    QTest::addColumn<int>("native"); // X key code
    QTest::addColumn<uint>("xt");
    QTest::addColumn<int>("windows"); // the same key's Windows scan code
    QTest::newRow("Esc") << 9 << 0x01u << 0x01;
    QTest::newRow("a") << 38 << 0x1eu << 0x1e;
    QTest::newRow("keypad .") << 91 << 0x53u << 0x53;
    QTest::newRow("102nd") << 94 << 0x56u << 0x56;
    QTest::newRow("F12") << 96 << 0x58u << 0x58;
    QTest::newRow("keypad Enter") << 104 << 0x9cu << 0x11c;
    QTest::newRow("right Ctrl") << 105 << 0x9du << 0x11d;
    QTest::newRow("AltGr") << 108 << 0xb8u << 0x138;
    QTest::newRow("Up") << 111 << 0xc8u << 0x148;
    QTest::newRow("Right") << 114 << 0xcdu << 0x14d;
    QTest::newRow("Delete") << 119 << 0xd3u << 0x153;
    QTest::newRow("left Super") << 133 << 0xdbu << 0x15b;
    QTest::newRow("Menu") << 135 << 0xddu << 0x15d;
    QTest::newRow("none") << 0 << 0u << 0;
    QTest::newRow("below evdev") << 5 << 0u << -1;
    QTest::newRow("unmapped (evdev 84)") << 92 << 0u << 0x80;
    QTest::newRow("beyond the table") << 300 << 0u << 0x200;
}

void TstRfbKeyboard::xt_codes() {
    QFETCH(int, native);
    QFETCH(uint, xt);
    QFETCH(int, windows);
    QCOMPARE(orvel_vnc::xt_from_native(native), xt);
    QCOMPARE(orvel_vnc::xt_from_evdev(native - 8), xt);
    QCOMPARE(orvel_vnc::xt_from_windows(windows), xt);
}

void TstRfbKeyboard::key_events_data() {
    QTest::addColumn<bool>("acknowledged");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QByteArray>("bytes");
    const QString a = QStringLiteral("a");
    const Keys stroke_a{{true, Qt::Key_A, 0, a, 38}, {false, Qt::Key_A, 0, a, 38}};
    QTest::newRow("not acknowledged: plain key events")
        << false << stroke_a << key_msg(true, 'a') + key_msg(false, 'a');
    QTest::newRow("letter") << true << stroke_a
                            << qemu_key(true, 'a', 0x1e) + qemu_key(false, 'a', 0x1e);
    QTest::newRow("extended key: Right")
        << true << Keys{{true, Qt::Key_Right, 0, {}, 114}, {false, Qt::Key_Right, 0, {}, 114}}
        << qemu_key(true, 0xff53, 0xcd) + qemu_key(false, 0xff53, 0xcd);
    QTest::newRow("no scan code: plain")
        << true << Keys{{true, Qt::Key_A, 0, a, 0}, {false, Qt::Key_A, 0, a, 0}}
        << key_msg(true, 'a') + key_msg(false, 'a');
    QTest::newRow("scan code without XT code: plain")
        << true << Keys{{true, Qt::Key_A, 0, a, 92}, {false, Qt::Key_A, 0, a, 92}}
        << key_msg(true, 'a') + key_msg(false, 'a');
    // Shift released before the letter: the letter's release is its press's.
    QTest::newRow("shifted letter, Shift up first")
        << true
        << Keys{{true, Qt::Key_Shift, SHIFT, {}, 50},
                {true, Qt::Key_A, SHIFT, QStringLiteral("A"), 38},
                {false, Qt::Key_Shift, 0, {}, 50},
                {false, Qt::Key_A, 0, a, 38}}
        << qemu_key(true, 0xffe1, 0x2a) + qemu_key(true, 'A', 0x1e) +
               qemu_key(false, 0xffe1, 0x2a) + qemu_key(false, 'A', 0x1e);
    QTest::newRow("repeat sends the first press again")
        << true
        << Keys{{true, Qt::Key_A, 0, a, 38},
                {true, Qt::Key_A, 0, a, 38},
                {false, Qt::Key_A, 0, a, 38}}
        << qemu_key(true, 'a', 0x1e) + qemu_key(true, 'a', 0x1e) + qemu_key(false, 'a', 0x1e);
    QTest::newRow("release without its press")
        << true << Keys{{false, Qt::Key_Right, 0, {}, 114}} << qemu_key(false, 0xff53, 0xcd);
}

void TstRfbKeyboard::key_events() {
    QFETCH(bool, acknowledged);
    QFETCH(Keys, keys);
    QFETCH(QByteArray, bytes);
    RfbHarness h;
    h.establish();
    if (acknowledged)
        h.feed(ack());
    QCOMPARE(h.c->get_extended_keys(), acknowledged);
    h.s->take_written();
    for (const Key& k : keys)
        h.c->process_key_event(key_event(k));
    QCOMPARE(h.s->take_written(), bytes);
    // Keys typed as text have no scan code: plain key events.
    h.c->send_char(QStringLiteral("b"));
    QCOMPARE(h.s->take_written(), key_msg(true, 'b') + key_msg(false, 'b'));
}

void TstRfbKeyboard::release_input_sends_extended_releases() {
    RfbHarness h;
    h.establish();
    h.c->process_key_event(key_event({true, Qt::Key_Control, 0, {}, 37}));
    h.feed(ack()); // acknowledged while Ctrl is down: Ctrl stays in the plain form
    h.c->process_key_event(key_event({true, Qt::Key_Control, 0, {}, 37})); // repeat
    h.c->process_key_event(key_event({true, Qt::Key_Right, 0, {}, 114}));
    QCOMPARE(h.s->take_written(), key_msg(true, 0xffe3) + fb_request(true, 64, 48) +
                                      key_msg(true, 0xffe3) + qemu_key(true, 0xff53, 0xcd));
    h.c->release_input();
    QCOMPARE(h.s->take_written(), qemu_key(false, 0xff53, 0xcd) + key_msg(false, 0xffe3));
}

void TstRfbKeyboard::new_connection_forgets_the_server() {
    RfbHarness h;
    h.establish();
    h.feed(ack() + leds(LED_STATE, orvel_vnc::LED_CAPS_LOCK));
    QVERIFY(h.c->get_extended_keys());
    QCOMPARE(h.c->get_led_state(), int(orvel_vnc::LED_CAPS_LOCK));
    QVERIFY(
        h.fx.log_texts(QStringLiteral("debug"))
            .contains(QStringLiteral("Server LEDs: Caps Lock on, Num Lock off, Scroll Lock off")));
    h.establish();
    QVERIFY(!h.c->get_extended_keys());
    QCOMPARE(h.c->get_led_state(), -1);
    h.c->process_key_event(key_event({true, Qt::Key_A, 0, QStringLiteral("a"), 38}));
    QCOMPARE(h.s->take_written(), key_msg(true, 'a'));
}

void TstRfbKeyboard::led_state_data() {
    QTest::addColumn<QByteArray>("updates");
    QTest::addColumn<QList<int>>("want");
    const int CAPS = orvel_vnc::LED_CAPS_LOCK, NUM = orvel_vnc::LED_NUM_LOCK;
    const int SCROLL = orvel_vnc::LED_SCROLL_LOCK;
    QTest::newRow("all off") << leds(LED_STATE, 0) << QList<int>{0};
    QTest::newRow("caps") << leds(LED_STATE, 4) << QList<int>{CAPS};
    QTest::newRow("all on, QEMU's number")
        << leds(QEMU_LED_STATE, 7) << QList<int>{CAPS | NUM | SCROLL};
    QTest::newRow("unknown bits dropped") << leds(LED_STATE, 0xfa) << QList<int>{NUM};
    QTest::newRow("same state twice: one signal")
        << leds(LED_STATE, 2) + leds(QEMU_LED_STATE, 2) << QList<int>{NUM};
    QTest::newRow("changes") << leds(LED_STATE, 1) + leds(LED_STATE, 5) + leds(LED_STATE, 0)
                             << QList<int>{SCROLL, SCROLL | CAPS, 0};
    // Beside pixels, in one update.
    QTest::newRow("in an update with pixels")
        << fb_update(3) + solid_raw(0, 0, 2, 2, 0x123456) + rect_header(0, 0, 0, 0, LED_STATE) +
               u8(4) + solid_raw(2, 2, 1, 1, 0x654321)
        << QList<int>{CAPS};
}

void TstRfbKeyboard::led_state() {
    QFETCH(QByteArray, updates);
    QFETCH(QList<int>, want);
    for (int cut : {-1, 0}) { // whole, then byte by byte
        RfbHarness h;
        h.establish();
        QCOMPARE(h.c->get_led_state(), -1);
        QSignalSpy spy(h.c, &C::led_state_changed);
        for (const QByteArray& part :
             cut < 0 ? QList<QByteArray>{updates} : RfbHarness::split(updates, cut))
            h.feed(part);
        QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
        QList<int> got;
        for (const QList<QVariant>& args : spy)
            got << args.at(0).toInt();
        QCOMPARE(got, want);
        QCOMPARE(h.c->get_led_state(), want.last());
        // One log line per change.
        const QStringList lines =
            h.fx.log_texts(QStringLiteral("debug")).filter(QStringLiteral("Server LEDs: "));
        QCOMPARE(lines.size(), want.size());
    }
}

QTEST_MAIN(TstRfbKeyboard)
#include "tst_rfb_keyboard.moc"
