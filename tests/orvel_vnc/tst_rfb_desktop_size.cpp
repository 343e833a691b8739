#include "rfb_harness.h"

using namespace rfb_fake;
using C = orvel_vnc::Connection;

namespace {
constexpr int DESKTOP_SIZE = -223, EXTENDED_DESKTOP_SIZE = -308, LAST_RECT = -224;

QByteArray screens(int count) {
    QByteArray b = u8(count) + QByteArray(3, '\0');
    for (int i = 0; i < count; ++i)
        b += u32(quint32(i)) + u16(0) + u16(0) + u16(10) + u16(10) + u32(0);
    return b;
}
} // namespace

// The pseudo-encodings that change the update around them: a server resize
// (both forms) and LastRect.
class TstRfbDesktopSize : public QObject {
    Q_OBJECT
  private slots:
    void resize_data();
    void resize();
    void resize_split_anywhere();
    void same_size_changes_nothing();
    void last_rect_ends_the_update();
    void bad_size_data();
    void bad_size();
    void resize_flood_allocates_what_is_drawn();
};

void TstRfbDesktopSize::resize_data() {
    QTest::addColumn<QByteArray>("rect");
    QTest::newRow("DesktopSize") << rect_header(0, 0, 100, 30, DESKTOP_SIZE);
    QTest::newRow("ExtendedDesktopSize, one screen")
        << (rect_header(0, 0, 100, 30, EXTENDED_DESKTOP_SIZE) + screens(1));
    QTest::newRow("ExtendedDesktopSize, three screens")
        << (rect_header(0, 0, 100, 30, EXTENDED_DESKTOP_SIZE) + screens(3));
    // A reply to another client's request still gives the size.
    QTest::newRow("ExtendedDesktopSize, other client's status")
        << (rect_header(2, 3, 100, 30, EXTENDED_DESKTOP_SIZE) + screens(1));
}

// The framebuffer takes the new size before the rectangles after it, which
// may reach its new edges; the request that follows is a full one at that size.
void TstRfbDesktopSize::resize() {
    QFETCH(QByteArray, rect);
    RfbHarness h;
    h.establish(64, 48);
    h.feed(fb_update(1) + solid_raw(0, 0, 64, 48, 0x777777));
    h.s->take_written();
    QSignalSpy size(h.c, &C::desktop_size_changed);
    QSignalSpy desk(h.c, &C::desktop_fb_changed);
    h.feed(fb_update(2) + rect + solid_raw(90, 20, 10, 10, 0x123456));
    QVERIFY2(h.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(h.c->get_error()));
    QCOMPARE(h.c->receive_buffer_size(), 0);
    QCOMPARE(size.count(), 1);
    QCOMPARE(size[0][0].toSize(), QSize(100, 30));
    QCOMPARE(desk.count(), 1);
    QCOMPARE(h.c->get_desktop_size(), QSize(100, 30));
    const QImage img = h.c->get_desktop_fb()->get_image();
    QCOMPARE(img.size(), QSize(100, 30));
    QCOMPARE(img.pixel(99, 29), qRgb(0x12, 0x34, 0x56));
    QCOMPARE(img.pixel(10, 10), qRgb(0, 0, 0)); // the old pixels do not stay
    QCOMPARE(h.c->get_desktop_damage(),
             QList<QRect>({QRect(0, 0, 100, 30), QRect(90, 20, 10, 10)}));
    QCOMPARE(h.s->take_written(), fb_request(false, 100, 30));
    // The next update is asked for incrementally again.
    h.feed(fb_update(0));
    QCOMPARE(h.s->take_written(), fb_request(true, 100, 30));
    // Pointer positions are clamped to the new size.
    h.c->set_pointer_pos_x(500);
    QCOMPARE(h.c->get_pointer_fpos().x(), 100.0);
}

void TstRfbDesktopSize::resize_split_anywhere() {
    const QByteArray msg = fb_update(2) + rect_header(0, 0, 20, 10, EXTENDED_DESKTOP_SIZE) +
                           screens(2) + solid_raw(19, 9, 1, 1, 0xabcdef);
    for (int cut = 1; cut < msg.size(); ++cut) {
        RfbHarness h;
        h.establish(8, 8);
        h.feed(msg.left(cut));
        QCOMPARE(h.c->get_connection_state(),
                 cut < 4 ? C::CS_RECEIVE_SERVER_MESSAGES : C::CS_RECEIVE_FRAMEBUFFER_RECT);
        // A resize takes effect once its rectangle is whole, not before.
        const int resize_end = 4 + 12 + int(screens(2).size());
        QCOMPARE(h.c->get_desktop_size(), cut < resize_end ? QSize(8, 8) : QSize(20, 10));
        h.feed(msg.mid(cut));
        QVERIFY2(h.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
                 qPrintable(QString::number(cut)));
        QCOMPARE(h.c->get_desktop_size(), QSize(20, 10));
        QCOMPARE(h.c->get_desktop_fb()->get_image().pixel(19, 9), qRgb(0xab, 0xcd, 0xef));
    }
}

// Servers announce the size they have (the first update, and again for a full
// request): the framebuffer keeps its pixels and the next request stays
// incremental, so no loop of full updates starts.
void TstRfbDesktopSize::same_size_changes_nothing() {
    for (int enc : {DESKTOP_SIZE, EXTENDED_DESKTOP_SIZE}) {
        RfbHarness h;
        h.establish(64, 48);
        h.feed(fb_update(1) + solid_raw(0, 0, 64, 48, 0x777777));
        h.s->take_written();
        QSignalSpy size(h.c, &C::desktop_size_changed);
        h.feed(fb_update(1) + rect_header(0, 0, 64, 48, enc) +
               (enc == DESKTOP_SIZE ? QByteArray() : screens(1)));
        QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
        QCOMPARE(size.count(), 0);
        QCOMPARE(h.c->get_desktop_fb()->get_image().pixel(5, 5), qRgb(0x77, 0x77, 0x77));
        QCOMPARE(h.s->take_written(), fb_request(true, 64, 48));
    }
}

// An update announced with 65535 rectangles ends at LastRect; what follows is
// the next message.
void TstRfbDesktopSize::last_rect_ends_the_update() {
    RfbHarness h;
    h.establish(16, 8);
    QSignalSpy desk(h.c, &C::desktop_fb_changed);
    QSignalSpy bells(h.c, &C::bell_msg_received);
    h.feed(fb_update(0xffff) + solid_raw(1, 1, 2, 2, 0x010203) +
           rect_header(0, 0, 0, 0, LAST_RECT) + bell());
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QCOMPARE(desk.count(), 1);
    QCOMPARE(bells.count(), 1);
    QCOMPARE(h.s->take_written(), fb_request(true, 16, 8));
    QCOMPARE(h.c->get_desktop_fb()->get_image().pixel(2, 2), qRgb(1, 2, 3));
}

void TstRfbDesktopSize::bad_size_data() {
    QTest::addColumn<QByteArray>("rect");
    QTest::addColumn<QString>("error");
    for (int enc : {DESKTOP_SIZE, EXTENDED_DESKTOP_SIZE}) {
        const QString name =
            enc == DESKTOP_SIZE ? QStringLiteral("DesktopSize") : QStringLiteral("extended");
        const QByteArray tail = enc == DESKTOP_SIZE ? QByteArray() : screens(1);
        QTest::newRow(qPrintable(name + QStringLiteral(" 0x0")))
            << (rect_header(0, 0, 0, 0, enc) + tail) << QStringLiteral("Desktop size invalid: 0x0");
        QTest::newRow(qPrintable(name + QStringLiteral(" 10x0")))
            << (rect_header(0, 0, 10, 0, enc) + tail)
            << QStringLiteral("Desktop size invalid: 10x0");
        QTest::newRow(qPrintable(name + QStringLiteral(" 16385 wide")))
            << (rect_header(0, 0, 16385, 10, enc) + tail)
            << QStringLiteral("Desktop size invalid: 16385x10");
        QTest::newRow(qPrintable(name + QStringLiteral(" 16384x16384 (over 64 M pixels)")))
            << (rect_header(0, 0, 16384, 16384, enc) + tail)
            << QStringLiteral("Desktop size too large: 16384x16384");
        QTest::newRow(qPrintable(name + QStringLiteral(" 8193x8192")))
            << (rect_header(0, 0, 8193, 8192, enc) + tail)
            << QStringLiteral("Desktop size too large: 8193x8192");
        QTest::newRow(qPrintable(name + QStringLiteral(" 65535 high")))
            << (rect_header(0, 0, 10, 65535, enc) + tail)
            << QStringLiteral("Desktop size invalid: 10x65535");
    }
}

void TstRfbDesktopSize::bad_size() {
    QFETCH(QByteArray, rect);
    QFETCH(QString, error);
    RfbHarness h;
    h.establish(64, 48);
    QSignalSpy size(h.c, &C::desktop_size_changed);
    h.s->take_written();
    h.feed(fb_update(1) + rect);
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.c->get_error(), error);
    QCOMPARE(size.count(), 0);
    QCOMPARE(h.c->get_desktop_size(), QSize(64, 48));
    QVERIFY(h.s->written.isEmpty());
}

// A server that resizes without end: sizes replaced before anything touched
// their pixels are never allocated; the one drawn is allocated once.
void TstRfbDesktopSize::resize_flood_allocates_what_is_drawn() {
    RfbHarness h;
    h.establish(64, 48);
    h.feed(fb_update(1) + solid_raw(0, 0, 64, 48, 0x777777));
    const orvel_vnc::RfbFramebuffer* fb = h.c->get_desktop_fb();
    QCOMPARE(fb->get_image().size(), QSize(64, 48));
    const int before = fb->allocations();
    QByteArray flood;
    for (int i = 0; i < 64; ++i)
        flood +=
            fb_update(1) + rect_header(0, 0, i % 2 ? 64 : 4096, i % 2 ? 64 : 4096, DESKTOP_SIZE);
    flood += fb_update(1) + rect_header(0, 0, 4000, 3000, DESKTOP_SIZE);
    h.feed(flood);
    // However many read steps it takes, as long as nothing draws in between.
    for (int i = 0; i < 200 && h.c->get_desktop_size() != QSize(4000, 3000); ++i)
        h.tick();
    QVERIFY2(h.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(h.c->get_error()));
    QCOMPARE(h.c->get_desktop_size(), QSize(4000, 3000));
    QCOMPARE(fb->allocations(), before);
    const QImage img = fb->get_image();
    QCOMPARE(img.size(), QSize(4000, 3000));
    QCOMPARE(img.pixel(3999, 2999), qRgb(0, 0, 0));
    QCOMPARE(fb->allocations(), before + 1);
    // A rectangle after a resize allocates it, once, before writing.
    h.feed(fb_update(2) + rect_header(0, 0, 32, 16, DESKTOP_SIZE) +
           solid_raw(31, 15, 1, 1, 0xabcdef));
    QCOMPARE(fb->allocations(), before + 2);
    QCOMPARE(fb->get_image().pixel(31, 15), qRgb(0xab, 0xcd, 0xef));
    QCOMPARE(fb->get_image().pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(fb->allocations(), before + 2);
}

QTEST_MAIN(TstRfbDesktopSize)
#include "tst_rfb_desktop_size.moc"
