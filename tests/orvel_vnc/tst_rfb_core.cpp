#include "rfb_harness.h"

#include <sys/resource.h>

using namespace rfb_fake;
using C = orvel_vnc::Connection;

namespace {
constexpr int W = 16, H = 8;

quint32 pattern(int x, int y, int salt) {
    return quint32((x * 16 + y + salt * 37) & 0xffffff);
}

QByteArray whole_desktop(int salt) {
    return fb_update(1) + rect_header(0, 0, W, H, 0) +
           raw_pixels(W, H, [salt](int x, int y) { return pattern(x, y, salt); });
}
} // namespace

// The pieces of the protocol core that have behaviour of their own: pixel data
// split anywhere, the per-tick budget, back-pressure, handshake limits and the
// receive cap.
class TstRfbCore : public QObject {
    Q_OBJECT
  private slots:
    void pixel_rows_split_anywhere_data();
    void pixel_rows_split_anywhere();
    void budget_counts_messages();
    void back_pressure_and_stalled_server();
    void back_pressure_releases();
    void handshake_limit_data();
    void handshake_limit();
    void handshake_limit_is_per_state();
    void receive_cap_is_the_bound();
};

void TstRfbCore::pixel_rows_split_anywhere_data() {
    QTest::addColumn<QByteArray>("rect");
    QTest::addColumn<int>("kind"); // 0 Raw, 1 CopyRect, 2 Cursor
    auto raw = [](int x, int y, int w, int h) {
        return rect_header(x, y, w, h, 0) +
               raw_pixels(w, h, [](int px, int py) { return quint32(0x400000 | px << 8 | py); });
    };
    QTest::newRow("raw full width") << raw(0, 2, W, 3) << 0;
    QTest::newRow("raw narrow") << raw(3, 1, 5, 4) << 0;
    QTest::newRow("raw one pixel") << raw(7, 7, 1, 1) << 0;
    QTest::newRow("raw last column") << raw(W - 1, 0, 1, H) << 0;
    QTest::newRow("copy rect") << copy_rect(9, 3, 4, 4, 0, 0) << 1;
    // 11 pixels wide: two mask bytes a row, the second one padded.
    QByteArray cur = rect_header(2, 1, 11, 3, -239) +
                     raw_pixels(11, 3, [](int x, int y) { return quint32(0x00a000 | x << 4 | y); });
    cur += QByteArray::fromHex("a5e0"
                               "ffc0"
                               "0040");
    QTest::newRow("cursor with mask") << cur << 2;
}

// Each update is split into two reads at every byte (and once into one-byte
// reads), through the stream (pixel data read straight into the framebuffer)
// and through the receive buffer; every way gives the pixels of one whole read.
void TstRfbCore::pixel_rows_split_anywhere() {
    QFETCH(QByteArray, rect);
    QFETCH(int, kind);
    const bool cursor = kind == 2;
    const QByteArray msg = fb_update(1) + rect;

    RfbHarness ref;
    ref.establish(W, H);
    ref.feed(whole_desktop(0) + msg);
    QCOMPARE(ref.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    const QImage want_desk = ref.c->get_desktop_fb()->get_image();
    const QImage want_cursor = ref.c->get_cursor_fb()->get_image();
    if (cursor) {
        // Mask a5: columns 0, 2, 5, 7 opaque in row 0; 0040: only column 9 in row 2.
        QCOMPARE(want_cursor.size(), QSize(11, 3));
        QCOMPARE(qAlpha(want_cursor.pixel(0, 0)), 255);
        QCOMPARE(qAlpha(want_cursor.pixel(1, 0)), 0);
        QCOMPARE(qAlpha(want_cursor.pixel(9, 1)), 255);
        QCOMPARE(qAlpha(want_cursor.pixel(10, 1)), 0);
        QCOMPARE(qAlpha(want_cursor.pixel(9, 2)), 255);
        QCOMPARE(qAlpha(want_cursor.pixel(8, 2)), 0);
        QCOMPARE(want_cursor.pixel(3, 2) & 0xffffff, quint32(0x00a000 | 3 << 4 | 2));
        QCOMPARE(ref.c->get_cursor_hotspot(), QPoint(2, 1));
    } else if (kind == 0) {
        // The rectangle's own pixels, not the desktop underneath.
        const int x = rect[1], y = rect[3];
        QCOMPARE(want_desk.pixel(x, y) & 0xffffff, quint32(0x400000));
    } else {
        QCOMPARE(want_desk.pixel(9, 3) & 0xffffff, pattern(0, 0, 0));
    }

    for (bool through_buffer : {false, true}) {
        RfbHarness h;
        h.establish(W, H);
        QSignalSpy desk(h.c, &C::desktop_fb_changed);
        QSignalSpy cur(h.c, &C::cursor_fb_changed);
        for (int cut = 0; cut < msg.size(); ++cut) {
            h.feed(whole_desktop(cut + 1)); // other pixels, so nothing stale passes
            desk.clear();
            cur.clear();
            h.s->take_written();
            QList<QByteArray> parts;
            if (cut == 0) {
                for (char b : msg)
                    parts << QByteArray(1, b);
            } else {
                parts << msg.left(cut) << msg.mid(cut);
            }
            const QString where = QStringLiteral("%1 at %2").arg(through_buffer).arg(cut);
            for (int i = 0; i < parts.size(); ++i) {
                if (through_buffer) {
                    h.c->receive_data(parts[i]);
                    h.c->process_received();
                } else {
                    h.feed(parts[i]);
                }
                if (i + 1 < parts.size()) {
                    QVERIFY2(h.s->written.isEmpty(), qPrintable(where));
                    QCOMPARE(desk.count() + cur.count(), 0);
                }
            }
            QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
            QCOMPARE(h.c->receive_buffer_size(), 0);
            QCOMPARE(h.s->take_written(), fb_request(true, W, H));
            QCOMPARE(cur.count(), cursor ? 1 : 0);
            QCOMPARE(desk.count(), cursor ? 0 : 1);
            if (cursor) {
                QVERIFY2(h.c->get_cursor_fb()->get_image() == want_cursor, qPrintable(where));
            } else {
                // Outside the rectangle the desktop shows this round's pixels.
                QImage want = want_desk;
                const QImage got = h.c->get_desktop_fb()->get_image();
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        if (ref.c->get_desktop_fb()->get_image().pixel(x, y) ==
                            qRgb(pattern(x, y, 0) >> 16, pattern(x, y, 0) >> 8 & 0xff,
                                 pattern(x, y, 0) & 0xff))
                            want.setPixel(x, y,
                                          qRgb(pattern(x, y, cut + 1) >> 16,
                                               pattern(x, y, cut + 1) >> 8 & 0xff,
                                               pattern(x, y, cut + 1) & 0xff));
                if (kind == 1) // CopyRect copies this round's source
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 4; ++x)
                            want.setPixel(9 + x, 3 + y, got.pixel(x, y));
                QVERIFY2(got == want, qPrintable(where));
            }
        }
    }
}

// An update with all its rectangles is one step of the ten a tick: 30
// rectangles and 12 bells in one read handle the update and 9 bells.
void TstRfbCore::budget_counts_messages() {
    RfbHarness h;
    h.establish(W, H);
    QSignalSpy desk(h.c, &C::desktop_fb_changed);
    QSignalSpy bells(h.c, &C::bell_msg_received);
    QByteArray bytes = fb_update(30);
    for (int i = 0; i < 30; ++i)
        bytes += solid_raw(i % W, i / W, 1, 1, 0x010101 * quint32(i));
    bytes += QByteArray(12, '\2');
    h.feed(bytes);
    QCOMPARE(desk.count(), 1);
    QCOMPARE(bells.count(), 9);
    QCOMPARE(h.s->take_written(), fb_request(true, W, H));
    // The rest follows at the end of the frame, without a tick of the timer.
    h.fx.engine().flush_end_of_frame();
    QCOMPARE(bells.count(), 12);
    QCOMPARE(h.c->process_received(), 0);
}

namespace {
long max_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
} // namespace

// A server that sends a million empty updates and never reads: each update
// queues a 10-byte request; past 1 MiB nothing more is read, the buffers stay
// bounded, and after 30 s without draining the connection ends.
void TstRfbCore::back_pressure_and_stalled_server() {
    RfbHarness h;
    h.establish(W, H);
    h.c->pointer_step(); // the first pointer tick's event, out of the way
    h.s->take_written();
    h.s->accept_per_write = 0;
    const int updates = 1000000, per_chunk = 1000;
    const QByteArray chunk = QByteArray(per_chunk, '\0').replace(QByteArray(1, '\0'), fb_update(0));
    QCOMPARE(chunk.size(), per_chunk * 4);
    for (int i = 0; i < updates / per_chunk; ++i)
        h.s->chunks.append(chunk);
    const long rss_before = max_rss_kib();
    int ticks = 0;
    while (!h.c->reading_paused() && ticks++ < 100000) {
        h.tick();
        h.fx.engine().flush_end_of_frame();
    }
    QVERIFY(h.c->reading_paused());
    const qint64 sent = h.c->send_buffer_size();
    QVERIFY(sent > C::SEND_HIGH_WATER);
    QVERIFY(sent <= C::SEND_HIGH_WATER + 10);
    QVERIFY(h.c->receive_buffer_size() <= orvel_vnc::RfbReader::MESSAGE_READ_AHEAD);
    const qsizetype left = h.s->chunks.size();
    QVERIFY(left > updates / per_chunk - 120); // about 105 000 updates were read
    // Ticks and frames read nothing more while the server does not read.
    for (int i = 0; i < 100; ++i)
        h.tick();
    h.fx.engine().advance(29.0);
    QCOMPARE(h.s->chunks.size(), left);
    QCOMPARE(h.c->send_buffer_size(), sent);
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    // A byte drains: the 30 s start again.
    h.s->accept_per_write = 1;
    h.c->send_step();
    h.s->accept_per_write = 0;
    QVERIFY(h.c->reading_paused());
    h.fx.engine().advance(29.5);
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    h.fx.engine().advance(1.0);
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.c->get_error(), QStringLiteral("server stopped reading"));
    QCOMPARE(h.fx.log_texts(),
             QStringList{u"Connection to 127.0.0.1:5900 ended: the VNC server took no data for 30 "
                         "s. Check this device's network connection."_qs});
    QVERIFY(h.s->closed);
    QCOMPARE(h.c->send_buffer_size(), 0);
    QCOMPARE(h.c->receive_buffer_footprint(), 0);
    qInfo("max RSS %ld KiB before the flood, %ld KiB after", rss_before, max_rss_kib());
}

// Once the server reads again, so does the client, and no request is lost.
void TstRfbCore::back_pressure_releases() {
    RfbHarness h;
    h.establish(W, H);
    h.c->pointer_step(); // the first pointer tick's event, out of the way
    h.s->take_written();
    h.s->accept_per_write = 0;
    const int n = 120000;
    h.s->push(QByteArray(n, '\0').replace(QByteArray(1, '\0'), fb_update(0)));
    for (int i = 0; i < 100000 && !h.c->reading_paused(); ++i) {
        h.tick();
        h.fx.engine().flush_end_of_frame();
    }
    QVERIFY(h.c->reading_paused());
    QVERIFY(h.c->read_data_timer()->is_stopped() == false);
    h.s->accept_per_write = -1;
    for (int i = 0; i < 1000 && !h.s->chunks.isEmpty(); ++i)
        h.fx.engine().advance(1.0 / 30);
    QVERIFY(h.s->chunks.isEmpty());
    h.fx.engine().advance(0.1);
    QCOMPARE(h.c->send_buffer_size(), 0);
    QCOMPARE(h.s->written.size(), qsizetype(n) * 10);
    QCOMPARE(h.s->written.right(10), fb_request(true, W, H));
    QVERIFY(h.c->send_stall_timer()->is_stopped());
}

void TstRfbCore::handshake_limit_data() {
    QTest::addColumn<QByteArray>("bytes"); // after the stream is connected
    QTest::addColumn<bool>("password");    // given once waiting for it
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("limited");
    const QByteArray v38("RFB 003.008\n");
    QTest::newRow("connecting") << QByteArray("-") << false << C::CS_CONNECTING << true;
    QTest::newRow("protocol version")
        << QByteArray() << false << C::CS_RECEIVE_PROTOCOL_VERSION << true;
    QTest::newRow("protocol version, partial")
        << QByteArray("RFB 00") << false << C::CS_RECEIVE_PROTOCOL_VERSION << true;
    QTest::newRow("security") << v38 << false << C::CS_RECEIVE_SECURITY_MSG << true;
    QTest::newRow("auth challenge")
        << (v38 + u8(1) + u8(2)) << true << C::CS_RECEIVE_VNC_AUTH_CHALLENGE << true;
    QTest::newRow("security result")
        << (v38 + u8(1) + u8(1)) << false << C::CS_RECEIVE_SECURITY_RESULT_MSG << true;
    QTest::newRow("server init") << (QByteArray("RFB 003.007\n") + u8(1) + u8(1)) << false
                                 << C::CS_RECEIVE_SERVER_INIT_MSG << true;
    QTest::newRow("server init, name missing")
        << (QByteArray("RFB 003.007\n") + u8(1) + u8(1) + server_init(4, 4, "name").left(26))
        << false << C::CS_RECEIVE_SERVER_INIT_MSG << true;
    // The user is slow, not the server; after ServerInit silence is normal.
    QTest::newRow("waiting for the password")
        << (v38 + u8(1) + u8(2)) << false << C::CS_WAITING_FOR_PASSWORD << false;
    QTest::newRow("server messages") << (v38 + u8(1) + u8(1) + u32(0) + server_init(4, 4, "d"))
                                     << false << C::CS_RECEIVE_SERVER_MESSAGES << false;
    QTest::newRow("inside an update") << (v38 + u8(1) + u8(1) + u32(0) + server_init(4, 4, "d") +
                                          fb_update(2) + solid_raw(0, 0, 1, 1, 0))
                                      << false << C::CS_RECEIVE_FRAMEBUFFER_RECT << false;
}

void TstRfbCore::handshake_limit() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, password);
    QFETCH(int, state);
    QFETCH(bool, limited);
    RfbHarness h;
    if (bytes == "-") {
        h.s->status = orvel_vnc::RfbStream::STATUS_CONNECTING;
        QVERIFY(h.c->connect_to_server(QStringLiteral("h"), 1));
    } else {
        h.open();
        h.feed(bytes);
    }
    if (password)
        h.c->set_password(QStringLiteral("pw"));
    QCOMPARE(h.c->get_connection_state(), state);
    h.fx.engine().advance(limited ? 29.9 : 600.0);
    QCOMPARE(h.c->get_connection_state(), state);
    QCOMPARE(h.c->get_error(), QString());
    if (!limited)
        return;
    QSignalSpy err(h.c, &C::connection_error);
    h.fx.engine().advance(0.2);
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.c->get_error(), QStringLiteral("server did not answer"));
    // Silent from the start, or silent after answering part of the handshake.
    const QString message =
        bytes == "-"
            ? u"h:1 did not answer in 30 s. Check the address and that the VNC server is running "
              "there."_qs
        : bytes.isEmpty()
            ? u"127.0.0.1:5900 took the connection but sent nothing in 30 s. Check that it is a "
              "VNC server."_qs
            : u"Connection to 127.0.0.1:5900 failed: the server stopped answering for 30 s "
              "during the handshake."_qs;
    QCOMPARE(h.c->get_error_message(), message);
    QCOMPARE(h.fx.log_texts(), QStringList{message});
    QVERIFY(h.s->closed);
    QCOMPARE(err.count(), 0);
    QCOMPARE(h.c->receive_buffer_size(), 0);
    // Reported once; the retry stays available.
    h.fx.engine().advance(60.0);
    QCOMPARE(h.fx.log_texts().size(), 1);
    h.s->status = orvel_vnc::RfbStream::STATUS_CONNECTED;
    h.s->chunks.clear();
    QVERIFY(h.c->connect_to_server(h.c->get_remote_address(), h.c->get_remote_port()));
    h.tick();
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_PROTOCOL_VERSION);
}

// Each state has its own 30 s: a server that answers every 20 s is not cut off.
void TstRfbCore::handshake_limit_is_per_state() {
    RfbHarness h;
    h.open();
    h.fx.engine().advance(20.0);
    h.feed("RFB 003.008\n");
    h.fx.engine().advance(20.0);
    h.feed(u8(1) + u8(1));
    h.fx.engine().advance(20.0);
    h.feed(u32(0));
    h.fx.engine().advance(20.0);
    h.feed(server_init(4, 4, "slow"));
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QVERIFY(h.c->handshake_timer()->is_stopped());
}

// However the server floods, the receive buffer's memory stays within its cap.
void TstRfbCore::receive_cap_is_the_bound() {
    RfbHarness h;
    C::Limits limits;
    limits.max_receive_buffer = 1000;
    limits.max_cut_text = 900;
    h.c->set_limits(limits);
    h.establish(W, H);
    QSignalSpy cut(h.c, &C::server_cut_text_msg_received);
    // Cut texts of 900 bytes in reads that end inside the next one.
    QByteArray flood;
    for (int i = 0; i < 40; ++i)
        flood += server_cut_text(QByteArray(900, char('a' + i % 26)));
    for (qsizetype at = 0; at < flood.size(); at += 700)
        h.s->push(flood.mid(at, 700));
    for (int i = 0; i < 400 && !h.s->chunks.isEmpty(); ++i) {
        h.tick();
        QVERIFY2(h.c->receive_buffer_footprint() <= 1000,
                 qPrintable(QString::number(h.c->receive_buffer_footprint())));
    }
    h.fx.engine().flush_end_of_frame();
    QCOMPARE(cut.count(), 40);
    QCOMPARE(cut.last().at(0).toString(), QString(900, QLatin1Char('a' + 39 % 26)));
    // Waiting for the password, the buffer fills to its cap and no further.
    RfbHarness w;
    w.c->set_limits(limits);
    w.open();
    w.feed(QByteArray("RFB 003.008\n") + u8(1) + u8(2));
    for (int i = 0; i < 8; ++i)
        w.s->push(QByteArray(300, 'x'));
    for (int i = 0; i < 20; ++i)
        w.tick();
    QCOMPARE(w.c->receive_buffer_size(), 1000);
    QVERIFY(w.c->receive_buffer_footprint() <= 1000);
}

QTEST_MAIN(TstRfbCore)
#include "tst_rfb_core.moc"
