// The extended clipboard over a fake server: caps, the server's notify,
// provide, request and peek, UTF-8 both ways, Latin-1 where the server never
// opened it, and the messages that end the connection.
#include "orvel_vnc/rfb_extended_clipboard.h"
#include "rfb_harness.h"

#include <QtEndian>

using namespace rfb_fake;
using namespace Qt::StringLiterals;
using C = orvel_vnc::Connection;
using X = orvel_vnc::ExtendedClipboard;

namespace {
constexpr quint32 TEXT = 1, RTF = 2, CAPS = 1u << 24, REQUEST = 1u << 25, PEEK = 1u << 26,
                  NOTIFY = 1u << 27, PROVIDE = 1u << 28;
constexpr quint32 ALL_ACTIONS = CAPS | REQUEST | PEEK | NOTIFY | PROVIDE;
constexpr quint32 MAX_TEXT = 16u << 20;

// A cut text with a negative length around a payload: from the server (3) or
// from the client (6).
QByteArray extended(int type, const QByteArray& payload) {
    return u8(type) + QByteArray(3, '\0') + s32(-qint32(payload.size())) + payload;
}
QByteArray from_server(const QByteArray& payload) {
    return extended(3, payload);
}
QByteArray from_client(const QByteArray& payload) {
    return extended(6, payload);
}
// A zlib stream of the bytes (qCompress puts a 4-byte length in front).
QByteArray zlib(const QByteArray& plain) {
    return qCompress(plain).mid(4);
}
QByteArray inflate(const QByteArray& stream, qsizetype expected_size) {
    return qUncompress(u32(quint32(expected_size)) + stream);
}
QByteArray server_caps(quint32 actions = ALL_ACTIONS, quint32 text_limit = 1 << 20) {
    return from_server(u32(actions | TEXT | RTF) + u32(text_limit) + u32(1 << 20));
}
QByteArray client_caps() {
    return from_client(u32(ALL_ACTIONS | TEXT) + u32(MAX_TEXT));
}
QByteArray provide(const QByteArray& plain, quint32 formats = TEXT) {
    return from_server(u32(PROVIDE | formats) + zlib(plain));
}
// The text format's part of a provide: its size, then its bytes.
QByteArray text_part(const QByteArray& wire) {
    return u32(quint32(wire.size())) + wire;
}

// A connection with the extended clipboard open (the caps answered).
struct Open : RfbHarness {
    QSignalSpy cut{c, &C::server_cut_text_msg_received};
    explicit Open(quint32 actions = ALL_ACTIONS, quint32 text_limit = 1 << 20) {
        establish();
        feed(server_caps(actions, text_limit));
        QCOMPARE(s->take_written(), client_caps());
    }
};

// What a client provide carries once inflated.
QByteArray provided_text(const QByteArray& written) {
    const QByteArray head = u8(6) + QByteArray(3, '\0');
    if (!written.startsWith(head) || written.size() < 12)
        return "<not a cut text>";
    const QByteArray payload = written.mid(8);
    if (payload.size() != -qint32(qFromBigEndian<quint32>(written.constData() + 4)))
        return "<length mismatch>";
    if (payload.left(4) != u32(PROVIDE | TEXT))
        return "<not a text provide>";
    const QByteArray plain = inflate(payload.mid(4), 1 << 16);
    const quint32 size = qFromBigEndian<quint32>(plain.constData());
    if (plain.size() != qsizetype(size) + 4)
        return "<size mismatch>";
    return plain.mid(4);
}
} // namespace

class TstRfbExtendedClipboard : public QObject {
    Q_OBJECT
  private slots:
    void set_encodings_offers_it();
    void caps_are_answered_once_per_caps();
    void provide_reaches_the_signal_as_utf8_data();
    void provide_reaches_the_signal_as_utf8();
    void provide_split_at_every_byte();
    void notify_asks_for_text();
    void text_goes_out_as_utf8_data();
    void text_goes_out_as_utf8();
    void request_and_peek_answer_with_our_text();
    void no_notify_gets_latin1();
    void latin1_without_caps();
    void view_only_sends_no_cut_text_at_all();
    void bad_messages_end_the_connection_data();
    void bad_messages_end_the_connection();
    void two_gigabytes_are_never_waited_for();
};

void TstRfbExtendedClipboard::set_encodings_offers_it() {
    RfbHarness h;
    h.open();
    h.feed("RFB 003.008\n");
    h.feed(u8(1) + u8(1));
    h.feed(u32(0));
    h.s->take_written();
    h.feed(server_init(8, 8, "d"));
    const QByteArray out = h.s->take_written();
    QVERIFY(out.startsWith(set_encodings()));
    QVERIFY(set_encodings().endsWith(s32(qint32(0xC0A1E5CE))));
    // An encoding list set by hand keeps it too, once.
    RfbHarness g;
    g.c->set_encodings({0, qint32(0xC0A1E5CE)});
    g.open();
    g.feed("RFB 003.008\n");
    g.feed(u8(1) + u8(1));
    g.feed(u32(0));
    g.s->take_written();
    g.feed(server_init(8, 8, "d"));
    QVERIFY(g.s->take_written().startsWith(u8(2) + u8(0) + u16(2) + s32(0) +
                                           s32(qint32(0xC0A1E5CE)) + u8(0)));
}

void TstRfbExtendedClipboard::caps_are_answered_once_per_caps() {
    RfbHarness h;
    h.establish();
    // Caps naming text and another format: one size each, text's first.
    h.feed(server_caps());
    QCOMPARE(h.s->take_written(), client_caps());
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    // Caps without formats carry no sizes; the answer is the same.
    h.feed(from_server(u32(CAPS | PROVIDE)));
    QCOMPARE(h.s->take_written(), client_caps());
    // A message right behind the caps in the same read is read too.
    QSignalSpy bells(h.c, &C::bell_msg_received);
    h.feed(server_caps() + bell());
    QCOMPARE(bells.count(), 1);
    QCOMPARE(h.s->take_written(), client_caps());
}

void TstRfbExtendedClipboard::provide_reaches_the_signal_as_utf8_data() {
    QTest::addColumn<QByteArray>("plain"); // the provide's inflated stream
    QTest::addColumn<quint32>("formats");
    QTest::addColumn<QString>("text");
    const QByteArray utf8 = QStringLiteral("grüße ✓ 漢字").toUtf8();
    QTest::newRow("utf-8") << text_part(utf8 + '\0') << TEXT << QStringLiteral("grüße ✓ 漢字");
    QTest::newRow("cr lf become lf")
        << text_part("one\r\ntwo\r\n\0"_ba) << TEXT << QStringLiteral("one\ntwo\n");
    QTest::newRow("a lone cr stays") << text_part("a\rb\0"_ba) << TEXT << QStringLiteral("a\rb");
    QTest::newRow("no closing nul") << text_part("abc") << TEXT << QStringLiteral("abc");
    QTest::newRow("cut at the nul") << text_part("ab\0cd\0"_ba) << TEXT << QStringLiteral("ab");
    QTest::newRow("empty") << text_part("\0"_ba) << TEXT << QString();
    QTest::newRow("rtf after the text")
        << text_part("t\0"_ba) + text_part("{\\rtf1}") << (TEXT | RTF) << QStringLiteral("t");
    QTest::newRow("invalid utf-8 is replaced") << text_part("a\xff"
                                                            "b\0"_ba)
                                               << TEXT << QStringLiteral("a\uFFFDb");
}

void TstRfbExtendedClipboard::provide_reaches_the_signal_as_utf8() {
    QFETCH(QByteArray, plain);
    QFETCH(quint32, formats);
    QFETCH(QString, text);
    Open h;
    h.feed(provide(plain, formats));
    QCOMPARE(h.cut.count(), 1);
    QCOMPARE(h.cut.at(0).at(0).toString(), text);
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QCOMPARE(h.c->receive_buffer_size(), 0);
    // A provide of other formats only reports nothing.
    h.feed(provide(text_part("{\\rtf1}"), RTF));
    QCOMPARE(h.cut.count(), 1);
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
}

void TstRfbExtendedClipboard::provide_split_at_every_byte() {
    const QByteArray msg =
        provide(text_part(QStringLiteral("grüße ✓ 漢字\r\n").toUtf8() + '\0')) + bell();
    for (int cut = 0; cut <= msg.size(); ++cut) {
        Open h;
        QSignalSpy bells(h.c, &C::bell_msg_received);
        h.feed(msg.left(cut));
        QCOMPARE(h.cut.count(), cut >= msg.size() - 1 ? 1 : 0);
        h.feed(msg.mid(cut));
        QCOMPARE(h.cut.count(), 1);
        QCOMPARE(h.cut.at(0).at(0).toString(), QStringLiteral("grüße ✓ 漢字\n"));
        QCOMPARE(bells.count(), 1);
    }
    // One byte per read.
    Open h;
    for (char b : msg)
        h.feed(QByteArray(1, b));
    QCOMPARE(h.cut.count(), 1);
    QCOMPARE(h.cut.at(0).at(0).toString(), QStringLiteral("grüße ✓ 漢字\n"));
}

void TstRfbExtendedClipboard::notify_asks_for_text() {
    Open h;
    h.feed(from_server(u32(NOTIFY | TEXT | RTF)));
    QCOMPARE(h.s->take_written(), from_client(u32(REQUEST | TEXT)));
    // Only other formats, or none (the server's clipboard emptied): no request.
    h.feed(from_server(u32(NOTIFY | RTF)) + from_server(u32(NOTIFY)));
    QCOMPARE(h.s->take_written(), QByteArray());
    // A server that takes no request is not asked.
    Open n(CAPS | NOTIFY | PROVIDE);
    n.feed(from_server(u32(NOTIFY | TEXT)));
    QCOMPARE(n.s->take_written(), QByteArray());
}

void TstRfbExtendedClipboard::text_goes_out_as_utf8_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("utf-8") << QStringLiteral("grüße ✓ 漢字")
                           << QStringLiteral("grüße ✓ 漢字").toUtf8() + '\0';
    QTest::newRow("lf becomes cr lf") << QStringLiteral("a\nb\r\nc\n") << "a\r\nb\r\nc\r\n\0"_ba;
    QTest::newRow("empty") << QString() << "\0"_ba;
    QTest::newRow("outside the bmp") << QStringLiteral("🙂") << "\xf0\x9f\x99\x82\0"_ba;
}

void TstRfbExtendedClipboard::text_goes_out_as_utf8() {
    QFETCH(QString, text);
    QFETCH(QByteArray, wire);
    // Announced, then provided when the server asks.
    Open h;
    h.c->send_clipboard(text);
    QCOMPARE(h.s->take_written(), from_client(u32(NOTIFY | TEXT)));
    h.feed(from_server(u32(REQUEST | TEXT)));
    QCOMPARE(provided_text(h.s->take_written()), wire);
    // Asked again: the same text again.
    h.feed(from_server(u32(REQUEST | TEXT)));
    QCOMPARE(provided_text(h.s->take_written()), wire);
}

// A server whose caps lack notify (it takes request, peek and provide) gets
// Latin-1 cut text, and the log says so once a connection.
void TstRfbExtendedClipboard::no_notify_gets_latin1() {
    const QString said = QStringLiteral("The server's extended clipboard announces nothing (no "
                                        "notify): clipboard text goes to it as Latin-1");
    Open p(CAPS | REQUEST | PEEK | PROVIDE);
    QVERIFY(p.c->get_extended_clipboard_open());
    p.fx.clear_log();
    p.c->send_clipboard(QStringLiteral("café ✓"));
    QCOMPARE(p.s->take_written(), u8(6) + QByteArray(3, '\0') + u32(6) + "caf\xe9 ?"_ba);
    p.c->send_clipboard(QStringLiteral("zwei"));
    QCOMPARE(p.s->take_written(), u8(6) + QByteArray(3, '\0') + u32(4) + "zwei"_ba);
    QCOMPARE(p.fx.log_texts(QStringLiteral("notice")), QStringList{said});
    // Its Latin-1 cut text still arrives.
    QSignalSpy cut(p.c, &C::server_cut_text_msg_received);
    p.feed(u8(3) + QByteArray(3, '\0') + u32(3) + "gr\xfc"_ba);
    QCOMPARE(cut.count(), 1);
    QCOMPARE(cut.at(0).at(0).toString(), QStringLiteral("grü"));
}

void TstRfbExtendedClipboard::request_and_peek_answer_with_our_text() {
    Open h;
    // Nothing of ours yet: peek and request say "no formats".
    h.feed(from_server(u32(PEEK)));
    QCOMPARE(h.s->take_written(), from_client(u32(NOTIFY)));
    h.feed(from_server(u32(REQUEST | TEXT)));
    QCOMPARE(h.s->take_written(), from_client(u32(NOTIFY)));
    h.c->send_clipboard(QStringLiteral("ours"));
    h.s->take_written();
    h.feed(from_server(u32(PEEK)));
    QCOMPARE(h.s->take_written(), from_client(u32(NOTIFY | TEXT)));
    // A request for other formats only is not answered.
    h.feed(from_server(u32(REQUEST | RTF)));
    QCOMPARE(h.s->take_written(), QByteArray());
    // The server's own new contents replace ours.
    h.feed(from_server(u32(NOTIFY | TEXT)));
    h.s->take_written();
    h.feed(from_server(u32(PEEK)));
    QCOMPARE(h.s->take_written(), from_client(u32(NOTIFY)));
}

// View-only: none of the clipboard's own replies leaves either (caps, request
// after a notify, answers to peek and request with text sent before), while the
// server's text still arrives; they come back when it ends.
void TstRfbExtendedClipboard::view_only_sends_no_cut_text_at_all() {
    RfbHarness h;
    h.establish();
    h.c->set_view_only(true);
    h.feed(server_caps());
    QCOMPARE(h.s->take_written(), QByteArray());
    QVERIFY(h.c->get_extended_clipboard_open());
    h.feed(from_server(u32(NOTIFY | TEXT)));
    QCOMPARE(h.s->take_written(), QByteArray());
    QSignalSpy cut(h.c, &C::server_cut_text_msg_received);
    h.feed(provide(text_part("grün\0"_ba)));
    QCOMPARE(cut.count(), 1);
    h.c->set_view_only(false);
    h.c->send_clipboard(QStringLiteral("ours"));
    QCOMPARE(h.s->take_written(), from_client(u32(NOTIFY | TEXT)));
    h.c->set_view_only(true);
    h.feed(from_server(u32(PEEK)) + from_server(u32(REQUEST | TEXT)));
    h.c->send_clipboard(QStringLiteral("more"));
    QCOMPARE(h.s->take_written(), QByteArray());
    h.c->set_view_only(false);
    h.feed(from_server(u32(REQUEST | TEXT)));
    QCOMPARE(provided_text(h.s->take_written()), "ours\0"_ba);
}

void TstRfbExtendedClipboard::latin1_without_caps() {
    RfbHarness h;
    h.establish();
    QSignalSpy cut(h.c, &C::server_cut_text_msg_received);
    h.c->send_clipboard(QStringLiteral("grüße ✓"));
    QCOMPARE(h.s->take_written(), u8(6) + QByteArray(3, '\0') + u32(7) +
                                      "gr\xfc\xdf"
                                      "e ?");
    h.feed(server_cut_text("gr\xfc\xdf"
                           "e"));
    QCOMPARE(cut.at(0).at(0).toString(), QStringLiteral("grüße"));

    // With it open, a plain cut text from the server is still Latin-1.
    Open o;
    o.feed(server_cut_text("\xe9t\xe9"));
    QCOMPARE(o.cut.at(0).at(0).toString(), QStringLiteral("été"));
    // A server that takes neither notify nor provide gets Latin-1.
    Open r(CAPS | REQUEST);
    r.c->send_clipboard(QStringLiteral("\u00e9"));
    QCOMPARE(r.s->take_written(), u8(6) + QByteArray(3, '\0') + u32(1) + "\xe9");
}

void TstRfbExtendedClipboard::bad_messages_end_the_connection_data() {
    QTest::addColumn<QByteArray>("msg");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("16 MiB + 1") << u8(3) + QByteArray(3, '\0') + s32(-qint32(MAX_TEXT + 1))
                                << QByteArray("Extended clipboard message too long");
    QTest::newRow("no flags") << from_server(u16(0))
                              << QByteArray("Extended clipboard message too short");
    QTest::newRow("caps without their sizes") << from_server(u32(CAPS | TEXT | RTF) + u32(100))
                                              << QByteArray("Extended clipboard caps truncated");
    QTest::newRow("text past 16 MiB")
        << provide(u32(MAX_TEXT + 1) + "abc") << QByteArray("Extended clipboard text too long");
    QTest::newRow("text size 4 GB")
        << provide(u32(0xffffffffu)) << QByteArray("Extended clipboard text too long");
    QTest::newRow("not zlib") << from_server(u32(PROVIDE | TEXT) + "not a zlib stream")
                              << QByteArray("Extended clipboard data corrupt");
    QByteArray broken = zlib(text_part(QByteArray(3000, 'x')));
    broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 0x55);
    broken[broken.size() / 2 + 1] = char(broken[broken.size() / 2 + 1] ^ 0x55);
    QTest::newRow("corrupt mid-way") << from_server(u32(PROVIDE | TEXT) + broken)
                                     << QByteArray("Extended clipboard data corrupt");
    const QByteArray whole = zlib(text_part(QByteArray(5000, 'y') + '\0'));
    QTest::newRow("stream ends early")
        << from_server(u32(PROVIDE | TEXT) + whole.left(whole.size() / 3))
        << QByteArray("Extended clipboard data corrupt");
    QTest::newRow("stream without text bytes")
        << provide(u32(10) + "abc") << QByteArray("Extended clipboard data corrupt");
    QTest::newRow("empty stream") << from_server(u32(PROVIDE | TEXT))
                                  << QByteArray("Extended clipboard data corrupt");
}

void TstRfbExtendedClipboard::bad_messages_end_the_connection() {
    QFETCH(QByteArray, msg);
    QFETCH(QByteArray, error);
    Open h;
    h.feed(msg);
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.c->get_error(), QString::fromLatin1(error));
    QCOMPARE(h.cut.count(), 0);
    QVERIFY(h.fx.log_texts().contains(RfbHarness::ended(QString::fromLatin1(error))));
}

void TstRfbExtendedClipboard::two_gigabytes_are_never_waited_for() {
    // A 2 GB claim fails on its 8 header bytes, before the caps too.
    for (bool open : {false, true}) {
        RfbHarness h;
        h.establish();
        if (open)
            h.feed(server_caps());
        h.feed(u8(3) + QByteArray(3, '\0') + s32(qint32(0x80000000u)) + QByteArray(100, 'z'));
        QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
        QCOMPARE(h.c->get_error(), QStringLiteral("Extended clipboard message too long"));
        QVERIFY(h.c->receive_buffer_footprint() < (1 << 20));
    }
}

QTEST_MAIN(TstRfbExtendedClipboard)
#include "tst_rfb_extended_clipboard.moc"
