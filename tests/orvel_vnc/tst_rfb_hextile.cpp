#include "rfb_harness.h"

using namespace rfb_fake;
using C = orvel_vnc::Connection;

namespace {
constexpr int W = 40, H = 36;
constexpr int HEXTILE = 5;

quint32 under(int x, int y) {
    return quint32(0x102030 + x * 0x10000 + y);
}

// A pixel in the client format: blue, green, red, unused.
QByteArray px(quint32 rgb) {
    return u8(int(rgb & 0xff)) + u8(int(rgb >> 8 & 0xff)) + u8(int(rgb >> 16 & 0xff)) + u8(0);
}
QByteArray sub(int x, int y, int w, int h) {
    return u8(x << 4 | y) + u8((w - 1) << 4 | (h - 1));
}

// What the desktop should show: the pixels under the rectangles, then fills.
struct Expect {
    QList<QPair<QRect, quint32>> fills;
    Expect& fill(int x, int y, int w, int h, quint32 rgb) {
        fills.append({QRect(x, y, w, h), rgb});
        return *this;
    }
    quint32 at(int x, int y) const {
        quint32 c = under(x, y);
        for (const auto& f : fills)
            if (f.first.contains(x, y))
                c = f.second;
        return c;
    }
};

QString mismatch(const QImage& got, const Expect& want) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if ((got.pixel(x, y) & 0xffffff) != want.at(x, y))
                return QStringLiteral("(%1,%2): %3, want %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y) & 0xffffff, 6, 16)
                    .arg(want.at(x, y), 6, 16);
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Expect)

namespace {
QByteArray desktop_under() {
    return fb_update(1) + rect_header(0, 0, W, H, 0) + raw_pixels(W, H, under);
}

// A rectangle of 20x18 at (3, 2): tiles 16x16, 4x16, 16x2, 4x2.
QByteArray four_tiles() {
    QByteArray b = rect_header(3, 2, 20, 18, HEXTILE);
    b += u8(2 | 4 | 8) + px(0x0000ff) + px(0xff0000) + u8(2) + sub(0, 0, 16, 1) + sub(5, 6, 3, 2);
    b += u8(8) + u8(1) + sub(3, 15, 1, 1); // background and foreground carried
    b += u8(1) + raw_pixels(16, 2, [](int x, int y) { return quint32(0x00a000 + x * 16 + y); });
    b += u8(2 | 8 | 16) + px(0x00ff00) + u8(2) + px(0x123456) + sub(0, 0, 4, 2) + px(0xabcdef) +
         sub(3, 1, 1, 1);
    return b;
}
} // namespace

// Hextile from hand-made tiles: every subencoding form, what carries over from
// tile to tile, tiles cut at the rectangle's edges, and bad tiles.
class TstRfbHextile : public QObject {
    Q_OBJECT
  private slots:
    void offered_before_raw();
    void tiles_data();
    void tiles();
    void split_anywhere();
    void bad_tiles_data();
    void bad_tiles();
};

void TstRfbHextile::offered_before_raw() {
    RfbHarness h;
    h.open();
    h.feed("RFB 003.008\n");
    h.feed(u8(1) + u8(1));
    h.feed(u32(0));
    h.s->take_written();
    h.feed(server_init(W, H, "d"));
    QCOMPARE(h.s->take_written(), init_messages(W, H));
}

void TstRfbHextile::tiles_data() {
    QTest::addColumn<QByteArray>("rects"); // after the update header
    QTest::addColumn<int>("count");
    QTest::addColumn<Expect>("want");

    QTest::newRow("raw tile")
        << (rect_header(1, 1, 2, 2, HEXTILE) + u8(1) + px(1) + px(2) + px(3) + px(4)) << 1
        << Expect().fill(1, 1, 1, 1, 1).fill(2, 1, 1, 1, 2).fill(1, 2, 1, 1, 3).fill(2, 2, 1, 1, 4);
    // The raw bits wins over every other bit of the mask.
    QTest::newRow("raw with other bits") << (rect_header(0, 0, 1, 1, HEXTILE) + u8(0xff) + px(7))
                                         << 1 << Expect().fill(0, 0, 1, 1, 7);
    QTest::newRow("background only") << (rect_header(4, 4, 16, 16, HEXTILE) + u8(2) + px(0x808080))
                                     << 1 << Expect().fill(4, 4, 16, 16, 0x808080);
    QTest::newRow("four tiles") << four_tiles() << 1
                                << Expect()
                                       .fill(3, 2, 16, 16, 0x0000ff)
                                       .fill(3, 2, 16, 1, 0xff0000)
                                       .fill(8, 8, 3, 2, 0xff0000)
                                       .fill(19, 2, 4, 16, 0x0000ff)
                                       .fill(22, 17, 1, 1, 0xff0000)
                                       .fill(19, 18, 4, 2, 0x00ff00)
                                       .fill(19, 18, 4, 2, 0x123456)
                                       .fill(22, 19, 1, 1, 0xabcdef);
    // Subrectangles that end exactly on the last pixel of a cut tile.
    QTest::newRow("edge of a cut tile")
        << (rect_header(35, 30, 5, 6, HEXTILE) + u8(2 | 4 | 8) + px(0x111111) + px(0x222222) +
            u8(2) + sub(4, 5, 1, 1) + sub(0, 0, 5, 1))
        << 1
        << Expect()
               .fill(35, 30, 5, 6, 0x111111)
               .fill(39, 35, 1, 1, 0x222222)
               .fill(35, 30, 5, 1, 0x222222);
    // The background and foreground do not carry into the next rectangle.
    QTest::newRow("colours start black in each rectangle")
        << (rect_header(0, 0, 1, 1, HEXTILE) + u8(2 | 4) + px(0x445566) + px(0x778899) +
            rect_header(1, 0, 2, 1, HEXTILE) + u8(8) + u8(1) + sub(1, 0, 1, 1))
        << 2 << Expect().fill(0, 0, 1, 1, 0x445566).fill(1, 0, 2, 1, 0);
    QTest::newRow("empty rectangle") << rect_header(W, H, 0, 0, HEXTILE) << 1 << Expect();
}

void TstRfbHextile::tiles() {
    QFETCH(QByteArray, rects);
    QFETCH(int, count);
    QFETCH(Expect, want);
    if (QByteArray(QTest::currentDataTag()) == "four tiles")
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 16; ++x)
                want.fill(3 + x, 18 + y, 1, 1, quint32(0x00a000 + x * 16 + y));
    RfbHarness h;
    h.establish(W, H);
    h.feed(desktop_under());
    QSignalSpy desk(h.c, &C::desktop_fb_changed);
    h.s->take_written();
    h.feed(fb_update(count) + rects);
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QCOMPARE(h.c->receive_buffer_size(), 0);
    QCOMPARE(h.s->take_written(), fb_request(true, W, H));
    QCOMPARE(desk.count(), 1);
    const QString bad = mismatch(h.c->get_desktop_fb()->get_image(), want);
    QVERIFY2(bad.isEmpty(), qPrintable(bad));
}

// A rectangle of several tiles read in two parts cut at every byte, and in
// one-byte reads, through the stream and through the receive buffer.
void TstRfbHextile::split_anywhere() {
    const QByteArray msg = fb_update(2) + four_tiles() + solid_raw(0, 30, 2, 2, 0x313131);
    RfbHarness ref;
    ref.establish(W, H);
    ref.feed(desktop_under() + msg);
    QCOMPARE(ref.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    const QImage want = ref.c->get_desktop_fb()->get_image();
    QCOMPARE(want.pixel(22, 19) & 0xffffff, 0xabcdefu);
    for (bool through_buffer : {false, true}) {
        RfbHarness h;
        h.establish(W, H);
        for (int cut = 0; cut < msg.size(); ++cut) {
            h.feed(desktop_under());
            h.s->take_written();
            h.deliver(RfbHarness::split(msg, cut), through_buffer);
            const QString where = QStringLiteral("%1 at %2").arg(through_buffer).arg(cut);
            QVERIFY2(h.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
                     qPrintable(where));
            QCOMPARE(h.c->receive_buffer_size(), 0);
            QCOMPARE(h.s->take_written(), fb_request(true, W, H));
            QVERIFY2(h.c->get_desktop_fb()->get_image() == want, qPrintable(where));
        }
    }
}

void TstRfbHextile::bad_tiles_data() {
    QTest::addColumn<QByteArray>("rect");
    QTest::addColumn<QString>("error");
    const QString outside_tile = QStringLiteral("Hextile subrectangle outside its tile");
    QTest::newRow("subrect past the right of a cut tile")
        << (rect_header(0, 0, 5, 3, HEXTILE) + u8(8) + u8(1) + sub(4, 0, 2, 1)) << outside_tile;
    QTest::newRow("subrect past the bottom of a whole tile")
        << (rect_header(0, 0, 16, 16, HEXTILE) + u8(8) + u8(1) + sub(0, 15, 1, 2)) << outside_tile;
    QTest::newRow("coloured subrect past a cut tile")
        << (rect_header(0, 0, 20, 3, HEXTILE) + u8(2) + px(1) + u8(8 | 16) + u8(2) + px(2) +
            sub(0, 0, 1, 1) + px(3) + sub(0, 2, 1, 2))
        << outside_tile;
    QTest::newRow("past the right edge") << rect_header(30, 0, 11, 1, HEXTILE)
                                         << QStringLiteral("Hextile rectangle outside the desktop");
    QTest::newRow("65535x65535") << rect_header(0, 0, 65535, 65535, HEXTILE)
                                 << QStringLiteral("Hextile rectangle outside the desktop");
}

void TstRfbHextile::bad_tiles() {
    QFETCH(QByteArray, rect);
    QFETCH(QString, error);
    RfbHarness h;
    h.establish(W, H);
    h.feed(desktop_under());
    const QImage before = h.c->get_desktop_fb()->get_image();
    QSignalSpy desk(h.c, &C::desktop_fb_changed);
    h.s->take_written();
    h.feed(fb_update(1) + rect);
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.c->get_error(), error);
    QCOMPARE(h.fx.log_texts(), QStringList{RfbHarness::ended(error)});
    QCOMPARE(desk.count(), 0);
    QVERIFY(h.s->written.isEmpty());
    // Pixels outside the refused rectangle are untouched.
    const QImage after = h.c->get_desktop_fb()->get_image();
    for (int x = 0; x < W; ++x)
        QCOMPARE(after.pixel(x, H - 1), before.pixel(x, H - 1));
}

QTEST_MAIN(TstRfbHextile)
#include "tst_rfb_hextile.moc"
