#include "rfb_harness.h"

using namespace rfb_fake;
using C = orvel_vnc::Connection;

namespace {
QRgb px(const RfbHarness& h, int x, int y) { return h.c->get_desktop_fb()->get_image().pixel(x, y); }
} // namespace

class TstRfbServerMessages : public QObject {
    Q_OBJECT
private slots:
    void three_rect_update();
    void cursor_only_update();
    void empty_update();
    void raw_waits_for_all_bytes_data();
    void raw_waits_for_all_bytes();
    void cursor_sizes_data();
    void cursor_sizes();
    void bells_and_cut_text();
    void unknown_type_drops_buffer();
    void failures_data();
    void failures();
    void refused_rects_leave_framebuffer_data();
    void refused_rects_leave_framebuffer();
    void error_state_does_not_grow();
    void update_ends_after_listener_reconnects();
    void server_pixel_format_is_not_used();
    void zero_sizes_data();
    void zero_sizes();
    void listener_ends_connection_data();
    void listener_ends_connection();
};

void TstRfbServerMessages::three_rect_update() {
    RfbHarness h;
    h.establish(64, 48);
    QList<QString> order;
    QObject::connect(h.c, &C::desktop_fb_changed, [&](orvel_vnc::RfbFramebuffer* fb) {
        QCOMPARE(fb, h.c->get_desktop_fb());
        order << QStringLiteral("desktop");
    });
    QObject::connect(h.c, &C::cursor_fb_changed, [&](orvel_vnc::RfbFramebuffer* fb) {
        QCOMPARE(fb, h.c->get_cursor_fb());
        order << QStringLiteral("cursor");
    });
    h.feed(fb_update(3) + solid_raw(0, 0, 8, 4, 0x112233) + copy_rect(20, 10, 8, 4, 0, 0) +
           cursor(2, 3, 4, 4, 0xff0000, 0xf0));
    QCOMPARE(order, (QList<QString>{QStringLiteral("desktop"), QStringLiteral("cursor")}));
    QCOMPARE(h.states, (QList<int>{C::CS_RECEIVE_FRAMEBUFFER_RECT, C::CS_RECEIVE_SERVER_MESSAGES}));
    QCOMPARE(h.s->take_written(), fb_request(true, 64, 48));
    QCOMPARE(px(h, 7, 3), qRgb(0x11, 0x22, 0x33));
    QCOMPARE(px(h, 27, 13), qRgb(0x11, 0x22, 0x33));
    QCOMPARE(h.c->get_cursor_size(), QSize(4, 4));
    QCOMPARE(h.c->get_cursor_hotspot(), QPoint(2, 3));
    QCOMPARE(h.c->get_state_data().value(QStringLiteral("num_rects")).toInt(), 0);
    // A second update gets a second request, and no more.
    h.feed(fb_update(1) + solid_raw(1, 1, 1, 1, 0xabcdef));
    QCOMPARE(h.s->take_written(), fb_request(true, 64, 48));
    QCOMPARE(px(h, 1, 1), qRgb(0xab, 0xcd, 0xef));
}

void TstRfbServerMessages::cursor_only_update() {
    RfbHarness h;
    h.establish();
    QSignalSpy desk(h.c, &C::desktop_fb_changed);
    QSignalSpy cur(h.c, &C::cursor_fb_changed);
    h.feed(fb_update(1) + cursor(0, 0, 3, 2, 0x00ff00, 0xa0));
    QCOMPARE(desk.count(), 0);
    QCOMPARE(cur.count(), 1);
}

void TstRfbServerMessages::empty_update() {
    RfbHarness h;
    h.establish(10, 20);
    QSignalSpy desk(h.c, &C::desktop_fb_changed);
    h.feed(fb_update(0));
    QCOMPARE(h.states, (QList<int>{C::CS_RECEIVE_SERVER_MESSAGES}));
    QCOMPARE(h.s->take_written(), fb_request(true, 10, 20));
    QCOMPARE(desk.count(), 0);
}

void TstRfbServerMessages::raw_waits_for_all_bytes_data() {
    QTest::addColumn<int>("desktop_width");
    QTest::addColumn<int>("x");
    // A full-width rectangle is read from the stream in place; a narrower one
    // goes through the receive buffer.
    QTest::newRow("narrower than the desktop") << 200 << 10;
    QTest::newRow("full width") << 100 << 0;
}

void TstRfbServerMessages::raw_waits_for_all_bytes() {
    QFETCH(int, desktop_width);
    QFETCH(int, x);
    const int x0 = x;
    RfbHarness h;
    h.establish(desktop_width, 100);
    QSignalSpy desk(h.c, &C::desktop_fb_changed);
    const QByteArray msg = fb_update(1) + rect_header(x0, 20, 100, 50, 0) +
                           raw_pixels(100, 50, [](int x, int y) { return quint32(x << 8 | y); });
    QCOMPARE(msg.size(), 4 + 12 + 20000);
    // Odd splits, cutting through the header and through pixel rows.
    int pos = 0;
    for (int cut : {5, 9, 401, 1, 7777, 5000}) {
        h.feed(msg.mid(pos, cut));
        pos += cut;
        QCOMPARE(desk.count(), 0);
        QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_FRAMEBUFFER_RECT);
        QVERIFY(h.s->written.isEmpty());
    }
    h.feed(msg.mid(pos));
    QCOMPARE(desk.count(), 1);
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QCOMPARE(h.s->take_written(), fb_request(true, desktop_width, 100));
    const QImage img = h.c->get_desktop_fb()->get_image();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            QCOMPARE(img.pixel(x0 + x, 20 + y), qRgb(0, x, y));
    QCOMPARE(qAlpha(img.pixel(0, 0)), 255);
}

void TstRfbServerMessages::cursor_sizes_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("bytes"); // after the header
    QTest::newRow("13x10") << 13 << 10 << 13 * 10 * 4 + 2 * 10;
    QTest::newRow("8x1") << 8 << 1 << 32 + 1;
    QTest::newRow("1x1") << 1 << 1 << 4 + 1;
    QTest::newRow("0x5") << 0 << 5 << 0;
    QTest::newRow("5x0") << 5 << 0 << 0;
    QTest::newRow("1024x1024") << 1024 << 1024 << 1024 * 1024 * 4 + 128 * 1024;
}

void TstRfbServerMessages::cursor_sizes() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, bytes);
    RfbHarness t;
    t.establish();
    QSignalSpy cur(t.c, &C::cursor_fb_changed);
    const QByteArray msg = fb_update(1) + cursor(1, 1, w, h, 0x0000ff, 0xaa);
    QCOMPARE(msg.size(), 16 + bytes);
    t.feed(msg.left(msg.size() - 1));
    QCOMPARE(cur.count(), 0);
    t.feed(msg.right(1));
    QCOMPARE(cur.count(), 1);
    QCOMPARE(t.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QCOMPARE(t.c->receive_buffer_size(), 0);
    QCOMPARE(t.c->get_cursor_size(), QSize(w, h));
    const QImage img = t.c->get_cursor_fb()->get_image();
    QCOMPARE(img.isNull(), w == 0 || h == 0);
    if (!img.isNull()) {
        // Mask 0xaa: even columns opaque, odd ones transparent.
        QCOMPARE(img.pixel(0, h - 1), qRgba(0, 0, 255, 255));
        if (w > 1)
            QCOMPARE(qAlpha(img.pixel(1, 0)), 0);
    }
}

void TstRfbServerMessages::bells_and_cut_text() {
    RfbHarness h;
    h.establish();
    QSignalSpy bells(h.c, &C::bell_msg_received);
    QSignalSpy cut(h.c, &C::server_cut_text_msg_received);
    QSignalSpy desk(h.c, &C::desktop_fb_changed);
    h.feed(bell() + bell());
    QCOMPARE(bells.count(), 2);
    // Cut text then an update in the same read: exactly the announced length.
    const QByteArray text("caf\xe9\0z", 6);
    h.feed(server_cut_text(text) + fb_update(1) + solid_raw(0, 0, 2, 2, 0x2));
    QCOMPARE(cut.count(), 1);
    QCOMPARE(cut.at(0).at(0).toString(), QString::fromLatin1(text));
    QCOMPARE(desk.count(), 1);
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QCOMPARE(h.c->receive_buffer_size(), 0);
}

void TstRfbServerMessages::unknown_type_drops_buffer() {
    RfbHarness h;
    h.establish();
    QSignalSpy bells(h.c, &C::bell_msg_received);
    h.feed(u8(200) + bell() + bell());
    QCOMPARE(bells.count(), 0);
    QCOMPARE(h.c->receive_buffer_size(), 0);
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    h.feed(bell());
    QCOMPARE(bells.count(), 1);
}

void TstRfbServerMessages::failures_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("colour map") << (u8(1) + QByteArray(5, '\0'))
                                << "Colour map currently not implemented";
    QTest::newRow("unknown encoding") << (fb_update(1) + rect_header(0, 0, 1, 1, 2)) << "";
    QTest::newRow("cut text 16 MiB + 1") << (u8(3) + QByteArray(3, '\0') + u32((16u << 20) + 1))
                                         << "Server cut text too long";
    QTest::newRow("cursor 1025 wide") << (fb_update(1) + rect_header(0, 0, 1025, 1, -239))
                                      << "Cursor shape too large: 1025x1";
    QTest::newRow("cursor 65535 high") << (fb_update(1) + rect_header(0, 0, 1, 65535, -239))
                                       << "Cursor shape too large: 1x65535";
    QTest::newRow("raw past the right edge") << (fb_update(1) + rect_header(60, 0, 5, 1, 0))
                                             << "Raw rectangle outside the desktop";
    QTest::newRow("raw 65535x65535") << (fb_update(1) + rect_header(0, 0, 65535, 65535, 0))
                                     << "Raw rectangle outside the desktop";
    QTest::newRow("raw past the bottom") << (fb_update(1) + rect_header(0, 48, 1, 1, 0))
                                         << "Raw rectangle outside the desktop";
    QTest::newRow("copy source outside") << (fb_update(1) + copy_rect(0, 0, 10, 10, 60, 0))
                                         << "CopyRect source outside the desktop";
    QTest::newRow("copy destination outside") << (fb_update(1) + copy_rect(0, 40, 10, 10, 0, 0))
                                              << "CopyRect destination outside the desktop";
    QTest::newRow("copy 65535 source") << (fb_update(1) + copy_rect(0, 0, 1, 1, 65535, 65535))
                                       << "CopyRect source outside the desktop";
}

void TstRfbServerMessages::failures() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    RfbHarness h;
    h.establish(64, 48);
    h.c->set_key_pressed(1);
    h.s->take_written();
    QSignalSpy desk(h.c, &C::desktop_fb_changed);
    const QString before = h.c->get_error();
    h.feed(bytes);
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.c->get_error(), error.isEmpty() ? before : error);
    QCOMPARE(h.fx.log_texts(),
             QStringList{RfbHarness::ended(
                 error.isEmpty() ? u"the server sent data this client cannot read"_qs : error)});
    QCOMPARE(desk.count(), 0);
    QVERIFY(h.s->closed);
    QVERIFY(h.s->written.isEmpty()); // no update request follows
}

// Whatever a refused rectangle carries, the desktop keeps its pixels.
void TstRfbServerMessages::refused_rects_leave_framebuffer_data() {
    QTest::addColumn<QByteArray>("rect");
    QTest::newRow("raw overlapping the edge") << solid_raw(30, 30, 10, 10, 0xffffff);
    QTest::newRow("copy from outside") << copy_rect(0, 0, 8, 8, 30, 30);
}

void TstRfbServerMessages::refused_rects_leave_framebuffer() {
    QFETCH(QByteArray, rect);
    RfbHarness h;
    h.establish(32, 32);
    h.feed(fb_update(1) + solid_raw(0, 0, 32, 32, 0x102030));
    const QImage before = h.c->get_desktop_fb()->get_image();
    h.feed(fb_update(1) + rect);
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.c->get_desktop_fb()->get_image(), before);
}

void TstRfbServerMessages::error_state_does_not_grow() {
    RfbHarness h;
    h.establish();
    h.feed(u8(1));
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    h.s->push(QByteArray(100000, '\2'));
    h.c->receive_data(QByteArray(1000, '\2'));
    h.fx.engine().advance(1.0);
    h.tick();
    h.c->send_text(QStringLiteral("abc"));
    h.c->set_pointer_speed_x(5);
    h.c->pointer_step();
    QCOMPARE(h.c->receive_buffer_size(), 0);
    QCOMPARE(h.c->send_buffer_size(), 0);
    QCOMPARE(h.s->chunks.size(), 1); // nothing more is read from the stream
    QVERIFY(h.s->written.isEmpty());
}

void TstRfbServerMessages::update_ends_after_listener_reconnects() {
    RfbHarness h;
    h.establish();
    QObject::connect(h.c, &C::desktop_fb_changed,
                     [&] { h.c->connect_to_server(QStringLiteral("other"), 5902); });
    h.feed(fb_update(1) + solid_raw(0, 0, 1, 1, 0) + bell());
    QCOMPARE(h.c->get_connection_state(), C::CS_CONNECTING);
    QCOMPARE(h.c->receive_buffer_size(), 0);
    QVERIFY(h.s->written.isEmpty()); // the old update's request is not sent
}

// A server announcing 8 bits a pixel still gets (and is read in) the client format.
void TstRfbServerMessages::server_pixel_format_is_not_used() {
    RfbHarness h;
    h.open();
    h.feed(QByteArray("RFB 003.003\n") + u32(1));
    const QByteArray pf8 = u8(8) + u8(8) + u8(1) + u8(0) + u16(7) + u16(7) + u16(3) + u8(0) +
                           u8(3) + u8(6) + QByteArray(3, '\0');
    h.s->take_written();
    h.feed(u16(4) + u16(1) + pf8 + counted("eight"));
    QCOMPARE(h.c->get_natural_pixel_format().get_bits_per_pixel(), 8);
    QCOMPARE(h.c->get_natural_pixel_format().get_big_endian_flag(), 1);
    QCOMPARE(h.s->take_written(), init_messages(4, 1));
    h.feed(fb_update(1) + solid_raw(0, 0, 4, 1, 0x405060));
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QCOMPARE(px(h, 3, 0), qRgb(0x40, 0x50, 0x60));
}

// Empty rectangles and an empty desktop: nothing is written, the update still
// completes (a Raw or CopyRect rectangle marks the desktop changed) and is
// followed by its request.
void TstRfbServerMessages::zero_sizes_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QByteArray>("rect");
    QTest::newRow("raw 0x0") << 64 << 48 << rect_header(10, 10, 0, 0, 0);
    QTest::newRow("raw 5x0") << 64 << 48 << rect_header(0, 0, 5, 0, 0);
    QTest::newRow("copy 0x3") << 64 << 48 << copy_rect(1, 1, 0, 3, 2, 2);
    QTest::newRow("empty desktop, raw 0x0") << 0 << 0 << rect_header(0, 0, 0, 0, 0);
    QTest::newRow("empty desktop, copy 0x0") << 0 << 0 << copy_rect(0, 0, 0, 0, 0, 0);
}

void TstRfbServerMessages::zero_sizes() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QByteArray, rect);
    RfbHarness t;
    t.establish(w, h);
    QSignalSpy desk(t.c, &C::desktop_fb_changed);
    t.feed(fb_update(1) + rect + bell());
    QCOMPARE(desk.count(), 1);
    QCOMPARE(t.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QCOMPARE(t.c->receive_buffer_size(), 0);
    QCOMPARE(t.s->take_written(), fb_request(true, w, h));
    QCOMPARE(t.c->get_desktop_fb()->get_size(), QSize(w, h));
    t.c->set_pointer_pos_x(0.5);
    t.c->set_pointer_pos_y(5000);
    t.c->pointer_step();
    QCOMPARE(t.c->get_pointer_pos(), QPoint(w / 2, h));
    if (w == 0) {
        t.feed(fb_update(1) + solid_raw(0, 0, 1, 1, 0xffffff));
        QCOMPARE(t.c->get_connection_state(), C::CS_ERROR);
    }
}

// A listener may delete the connection, or connect it again, from inside any of
// its signals; the step that emitted it must not touch the old state afterwards.
void TstRfbServerMessages::listener_ends_connection_data() {
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray update =
        fb_update(2) + solid_raw(0, 0, 2, 2, 0x1) + cursor(0, 0, 2, 2, 0x2, 0xc0);
    const std::pair<const char*, QByteArray> rows[] = {
        {"desktop", update + bell()},    {"cursor", update + bell()},
        {"bell", bell() + bell()},       {"cut", server_cut_text("x") + bell()},
        {"rect_state", update + bell()}, {"messages_state", fb_update(0) + bell()},
        {"error_state", u8(1) + bell()}, {"connection_error", QByteArray()},
        {"established", QByteArray()},
    };
    for (bool destroy : {true, false})
        for (const auto& [signal, bytes] : rows)
            QTest::addRow("%s %s", destroy ? "delete in" : "reconnect in", signal)
                << destroy << QString::fromLatin1(signal) << bytes;
}

void TstRfbServerMessages::listener_ends_connection() {
    QFETCH(bool, destroy);
    QFETCH(QString, signal);
    QFETCH(QByteArray, bytes);
    RfbHarness h;
    const bool during_init = signal == QLatin1String("established");
    if (during_init) {
        h.open();
        h.feed(QByteArray("RFB 003.003\n") + u32(1));
    } else {
        h.establish(8, 8);
    }
    QPointer<C> alive(h.c);
    int ended = 0;
    auto end = [&](const char* name) {
        if (signal != QLatin1String(name) || !h.c || ended++)
            return;
        if (destroy) {
            C* c = h.c;
            h.c = nullptr;
            delete c;
        } else {
            h.c->connect_to_server(QStringLiteral("again"), 5999);
        }
    };
    QObject::connect(h.c, &C::desktop_fb_changed, [&] { end("desktop"); });
    QObject::connect(h.c, &C::cursor_fb_changed, [&] { end("cursor"); });
    QObject::connect(h.c, &C::bell_msg_received, [&] { end("bell"); });
    QObject::connect(h.c, &C::server_cut_text_msg_received, [&] { end("cut"); });
    QObject::connect(h.c, &C::connection_error, [&] { end("connection_error"); });
    QObject::connect(h.c, &C::connection_established, [&] { end("established"); });
    QObject::connect(h.c, &C::connection_state_changed, [&](int st) {
        if (st == C::CS_RECEIVE_FRAMEBUFFER_RECT)
            end("rect_state");
        if (st == C::CS_RECEIVE_SERVER_MESSAGES)
            end("messages_state");
        if (st == C::CS_ERROR)
            end("error_state");
    });
    QSignalSpy bells(h.c, &C::bell_msg_received);
    C* c = h.c;
    h.s->push(during_init ? server_init(8, 8, "d") : bytes);
    if (signal == QLatin1String("connection_error"))
        h.s->status = orvel_vnc::RfbStream::STATUS_ERROR;
    h.s->take_written();
    c->read_step();
    QCOMPARE(ended, 1);
    if (destroy) {
        QVERIFY(alive.isNull());
    } else {
        // The new connection starts afresh: nothing of the old one is handled
        // further or answered (no update request, no init messages).
        QCOMPARE(h.c->get_connection_state(), C::CS_CONNECTING);
        QCOMPARE(h.c->get_remote_port(), 5999);
        QCOMPARE(h.c->receive_buffer_size(), 0);
        QVERIFY(h.s->written.isEmpty());
        QCOMPARE(bells.count(), signal == QLatin1String("bell") ? 1 : 0);
    }
    // Nothing that was queued for later runs on the ended connection.
    QCoreApplication::processEvents();
    h.fx.engine().advance(0.5);
}

QTEST_MAIN(TstRfbServerMessages)
#include "tst_rfb_server_messages.moc"
