#include "rfb_deflater.h"
#include "rfb_harness.h"

#include <zlib.h>

using namespace rfb_fake;
using C = orvel_vnc::Connection;

namespace {
constexpr int W = 80, H = 70;
constexpr int ZRLE = 16;

quint32 under(int x, int y) {
    return quint32(0x203040 + x * 0x10000 + y);
}
QByteArray desktop_under() {
    return fb_update(1) + rect_header(0, 0, W, H, 0) + raw_pixels(W, H, under);
}

// A CPIXEL: blue, green, red.
QByteArray cp(quint32 rgb) {
    return u8(int(rgb & 0xff)) + u8(int(rgb >> 8 & 0xff)) + u8(int(rgb >> 16 & 0xff));
}

QByteArray zrle(int x, int y, int w, int h, const QByteArray& compressed) {
    return rect_header(x, y, w, h, ZRLE) + u32(quint32(compressed.size())) + compressed;
}

struct Fill {
    QRect rect;
    quint32 rgb;
};
using Fills = QList<Fill>;

quint32 expected(const Fills& fills, int x, int y) {
    quint32 c = under(x, y);
    for (const Fill& f : fills)
        if (f.rect.contains(x, y))
            c = f.rgb;
    return c;
}

QString mismatch(const QImage& got, const Fills& want) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if ((got.pixel(x, y) & 0xffffff) != expected(want, x, y))
                return QStringLiteral("(%1,%2): %3, want %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y) & 0xffffff, 6, 16)
                    .arg(expected(want, x, y), 6, 16);
    return {};
}

Fills px(int x, int y, std::initializer_list<quint32> row) {
    Fills f;
    for (quint32 c : row)
        f.append({QRect(x++, y, 1, 1), c});
    return f;
}
} // namespace

Q_DECLARE_METATYPE(Fills)

// ZRLE from hand-made tiles: every tile form, the tiling at the rectangle's
// edges, the zlib stream running across rectangles and updates, and bad data.
class TstRfbZrle : public QObject {
    Q_OBJECT
  private slots:
    void tiles_data();
    void tiles();
    void stream_runs_across_updates();
    void split_anywhere();
    void bad_input_data();
    void bad_input();
    void corrupt_stream_mid_way();
};

void TstRfbZrle::tiles_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QByteArray>("tiles"); // inflated
    QTest::addColumn<Fills>("want");

    QTest::newRow("raw") << 1 << 2 << 3 << 1 << (u8(0) + cp(0x010203) + cp(0xa0b0c0) + cp(0xffffff))
                         << px(1, 2, {0x010203, 0xa0b0c0, 0xffffff});
    // 70x66: tiles 64x64, 6x64, 64x2 and 6x2.
    QTest::newRow("solid tiles at the edges") << 5 << 3 << 70 << 66
                                              << (u8(1) + cp(0x111111) + u8(1) + cp(0x222222) +
                                                  u8(1) + cp(0x333333) + u8(1) + cp(0x444444))
                                              << Fills{{QRect(5, 3, 64, 64), 0x111111},
                                                       {QRect(69, 3, 6, 64), 0x222222},
                                                       {QRect(5, 67, 64, 2), 0x333333},
                                                       {QRect(69, 67, 6, 2), 0x444444}};
    // Two colours, one bit a pixel, rows of 10 padded to two bytes: 1011000001, 0100000010.
    Fills two = px(0, 0, {2, 1, 2, 2, 1, 1, 1, 1, 1, 2}) + px(0, 1, {1, 2, 1, 1, 1, 1, 1, 1, 2, 1});
    QTest::newRow("packed palette, 1 bit")
        << 0 << 0 << 10 << 2 << (u8(2) + cp(1) + cp(2) + QByteArray::fromHex("b0404080")) << two;
    // Three colours, two bits: 0 1 2 | 2 1 0, one byte a row.
    QTest::newRow("packed palette, 2 bits")
        << 7 << 7 << 3 << 2 << (u8(3) + cp(10) + cp(11) + cp(12) + QByteArray::fromHex("1890"))
        << (px(7, 7, {10, 11, 12}) + px(7, 8, {12, 11, 10}));
    QByteArray sixteen = u8(16);
    for (int i = 0; i < 16; ++i)
        sixteen += cp(quint32(0x100 * i + 5));
    QTest::newRow("packed palette, 4 bits")
        << 70 << 60 << 3 << 1 << (sixteen + QByteArray::fromHex("f090"))
        << px(70, 60, {0xf05, 0x005, 0x905});
    // Runs: 1, 300 (255 + 44 + 1), then the rest of a 20x16 tile (19).
    Fills runs{{QRect(0, 0, 20, 16), 0x0c0c0c}};
    runs.append({QRect(0, 0, 1, 1), 0x0a0a0a});
    runs.append({QRect(1, 0, 19, 1), 0x0b0b0b});
    runs.append({QRect(0, 1, 20, 14), 0x0b0b0b});
    runs.append({QRect(0, 15, 1, 1), 0x0b0b0b});
    QTest::newRow("plain RLE") << 0 << 0 << 20 << 16
                               << (u8(128) + cp(0x0a0a0a) + u8(0) + cp(0x0b0b0b) + u8(255) +
                                   u8(44) + cp(0x0c0c0c) + u8(18))
                               << runs;
    // Palette of two: a single pixel of 1, a run of 3 of 0, a single 1.
    QTest::newRow("palette RLE") << 2 << 5 << 5 << 1
                                 << (u8(130) + cp(0x404040) + cp(0x505050) + u8(1) + u8(0x80) +
                                     u8(2) + u8(1))
                                 << px(2, 5, {0x505050, 0x404040, 0x404040, 0x404040, 0x505050});
    QTest::newRow("palette RLE, 127 colours")
        << 0 << 0 << 1 << 1 << (u8(255) + QByteArray(126 * 3, '\1') + cp(0x7f7f7f) + u8(126))
        << px(0, 0, {0x7f7f7f});
    QTest::newRow("empty rectangle") << W << H << 0 << 0 << QByteArray() << Fills();
}

void TstRfbZrle::tiles() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QByteArray, tiles);
    QFETCH(Fills, want);
    RfbHarness hs;
    hs.establish(W, H);
    hs.feed(desktop_under());
    QSignalSpy desk(hs.c, &C::desktop_fb_changed);
    hs.s->take_written();
    Deflater z;
    hs.feed(fb_update(1) + zrle(x, y, w, h, z(tiles)));
    QVERIFY2(hs.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(hs.c->get_error()));
    QCOMPARE(hs.c->receive_buffer_size(), 0);
    QCOMPARE(hs.s->take_written(), fb_request(true, W, H));
    QCOMPARE(desk.count(), 1);
    const QString bad = mismatch(hs.c->get_desktop_fb()->get_image(), want);
    QVERIFY2(bad.isEmpty(), qPrintable(bad));
}

// Each rectangle's bytes continue the stream of the one before, within an
// update and across updates; a new connection starts a new stream.
void TstRfbZrle::stream_runs_across_updates() {
    RfbHarness hs;
    hs.establish(W, H);
    Deflater z;
    const QByteArray solid = u8(1) + cp(0x123456);
    const QByteArray a = z(solid), b = z(solid);
    hs.feed(fb_update(2) + zrle(0, 0, 4, 4, a) + zrle(4, 0, 4, 4, b));
    hs.feed(fb_update(1) + zrle(8, 0, 4, 4, z(u8(1) + cp(0x654321))));
    QVERIFY2(hs.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(hs.c->get_error()));
    const QImage img = hs.c->get_desktop_fb()->get_image();
    QCOMPARE(img.pixel(7, 3) & 0xffffff, 0x123456u);
    QCOMPARE(img.pixel(11, 3) & 0xffffff, 0x654321u);
    QCOMPARE(hs.c->get_rect_counts().at(ZRLE), 3);

    // Reconnected, the first rectangle opens a fresh stream.
    hs.s->chunks.clear();
    hs.establish(W, H);
    Deflater fresh;
    hs.feed(fb_update(1) + zrle(0, 0, 1, 1, fresh(u8(1) + cp(0xabcdef))));
    QVERIFY2(hs.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(hs.c->get_error()));
    QCOMPARE(hs.c->get_desktop_fb()->get_image().pixel(0, 0) & 0xffffff, 0xabcdefu);
}

// An update read in two parts cut at every byte and in one-byte reads,
// through the stream and through the receive buffer.
void TstRfbZrle::split_anywhere() {
    Deflater z0;
    const QByteArray first = z0(u8(0) + cp(1) + cp(2) + cp(3) + cp(4));
    const QByteArray second = z0(u8(130) + cp(0x404040) + cp(0x505050) + u8(0x81) + u8(3));
    const QByteArray msg = fb_update(3) + zrle(1, 1, 2, 2, first) + zrle(10, 10, 4, 1, second) +
                           solid_raw(0, 30, 2, 2, 0x313131);
    RfbHarness ref;
    ref.establish(W, H);
    ref.feed(desktop_under() + msg);
    QCOMPARE(ref.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    const QImage want = ref.c->get_desktop_fb()->get_image();
    QCOMPARE(want.pixel(12, 10) & 0xffffff, 0x505050u);
    QCOMPARE(want.pixel(13, 10) & 0xffffff, 0x505050u);
    QCOMPARE(want.pixel(14, 10) & 0xffffff, under(14, 10));
    for (bool through_buffer : {false, true}) {
        for (int cut = 0; cut < msg.size(); ++cut) {
            // Each round is its own connection: the rectangles are a stream's start.
            RfbHarness h;
            h.establish(W, H);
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

void TstRfbZrle::bad_input_data() {
    QTest::addColumn<QByteArray>("rect"); // the rectangle, its data inflated
    QTest::addColumn<QString>("error");
    auto tile = [](int w, int h, const QByteArray& data) {
        return zrle(0, 0, w, h, Deflater()(data));
    };
    for (int sub : {17, 64, 127, 129})
        QTest::newRow(qPrintable(QStringLiteral("subencoding %1").arg(sub)))
            << tile(4, 4, u8(sub) + QByteArray(200, '\0'))
            << QStringLiteral("ZRLE tile subencoding %1 unknown").arg(sub);
    const QString past_tile = QStringLiteral("ZRLE run past its tile");
    QTest::newRow("plain run past the tile") << tile(2, 2, u8(128) + cp(1) + u8(4)) << past_tile;
    QTest::newRow("long run past the tile")
        << tile(64, 64, u8(128) + cp(1) + QByteArray(17, char(255))) << past_tile;
    QTest::newRow("palette run past the tile")
        << tile(3, 1, u8(130) + cp(1) + cp(2) + u8(0x80) + u8(0) + u8(0x81) + u8(2)) << past_tile;
    const QString index = QStringLiteral("ZRLE palette index past the palette");
    QTest::newRow("packed index past the palette")
        << tile(2, 1, u8(3) + cp(1) + cp(2) + cp(3) + u8(0x30)) << index;
    QTest::newRow("palette RLE index past the palette")
        << tile(1, 1, u8(130) + cp(1) + cp(2) + u8(5)) << index;
    const QString too_little = QStringLiteral("ZRLE data ends inside its rectangle");
    QTest::newRow("raw tile a byte short")
        << tile(2, 1, u8(0) + cp(1) + QByteArray(2, '\0')) << too_little;
    QTest::newRow("second tile missing") << tile(65, 1, u8(1) + cp(1)) << too_little;
    QTest::newRow("run length cut off") << tile(64, 64, u8(128) + cp(1) + u8(255)) << too_little;
    QTest::newRow("nothing inflated") << zrle(0, 0, 1, 1, QByteArray()) << too_little;
    const QString too_much = QStringLiteral("ZRLE data inflates past its rectangle");
    QTest::newRow("a byte too many") << tile(1, 1, u8(1) + cp(1) + u8(0)) << too_much;
    // 8 MiB of zeros for one pixel: inflating stops at what the pixel can need.
    QTest::newRow("8 MiB for one pixel")
        << tile(1, 1, u8(1) + QByteArray(8 << 20, '\0')) << too_much;
    QTest::newRow("length past the cap") << (rect_header(0, 0, 1, 1, ZRLE) + u32(0xffffffffu))
                                         << QStringLiteral("ZRLE data too long: 4294967295 bytes");
    QTest::newRow("outside the desktop") << rect_header(W - 1, 0, 2, 1, ZRLE)
                                         << QStringLiteral("ZRLE rectangle outside the desktop");
}

void TstRfbZrle::bad_input() {
    QFETCH(QByteArray, rect);
    QFETCH(QString, error);
    RfbHarness h;
    h.establish(W, H);
    h.feed(desktop_under());
    QSignalSpy desk(h.c, &C::desktop_fb_changed);
    h.s->take_written();
    h.feed(fb_update(1) + rect);
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.c->get_error(), error);
    QCOMPARE(h.fx.log_texts(), QStringList{RfbHarness::ended(error)});
    QCOMPARE(desk.count(), 0);
    QVERIFY(h.s->written.isEmpty());
}

// A stream that goes bad in a later rectangle ends the connection with zlib's
// reason.
void TstRfbZrle::corrupt_stream_mid_way() {
    RfbHarness h;
    h.establish(W, H);
    Deflater z;
    h.feed(fb_update(1) + zrle(0, 0, 1, 1, z(u8(1) + cp(0x0f0f0f))));
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QByteArray next = z(u8(0) + cp(1));
    // A stored block whose length check does not hold.
    next = QByteArray::fromHex("0005000000") + next;
    h.feed(fb_update(1) + zrle(0, 0, 1, 1, next));
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QVERIFY2(h.c->get_error().startsWith(QLatin1String("ZRLE zlib stream corrupt: ")),
             qPrintable(h.c->get_error()));
    QCOMPARE(h.c->get_desktop_fb()->get_image().pixel(0, 0) & 0xffffff, 0x0f0f0fu);
}

QTEST_MAIN(TstRfbZrle)
#include "tst_rfb_zrle.moc"
