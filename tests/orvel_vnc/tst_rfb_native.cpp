#include "orvel_vnc/rfb_framebuffer.h"
#include "orvel_vnc/rfb_pixel_format.h"
#include "orvel_vnc/rfb_util.h"
#include "platform/byte_buffer.h"

#include <QtTest>

using namespace orvel_vnc;

namespace {
// Pixel bytes B, G, R, 0 for colour 0xRRGGBB.
QByteArray pixel(quint32 rgb) {
    return QByteArray() + char(rgb & 0xff) + char(rgb >> 8 & 0xff) + char(rgb >> 16 & 0xff) + '\0';
}
// A w x h framebuffer whose pixel (x, y) has colour x << 8 | y.
void fill_coords(RfbFramebuffer& fb, int w, int h) {
    QByteArray d;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            d += pixel(quint32(x << 8 | y));
    QVERIFY(fb.set_size(QSize(w, h)));
    QVERIFY(fb.put_rect_raw(QRect(0, 0, w, h), d, 0));
}
quint32 colour_at(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xffffff;
}
} // namespace

class TstRfbNative : public QObject {
    Q_OBJECT
  private slots:
    void des_vectors_data();
    void des_vectors();
    void pixel_format_round_trip();
    void compact_pixel_bytes_data();
    void compact_pixel_bytes();
    void raw_layout_and_offset();
    void refused_writes_data();
    void refused_writes();
    void copy_rect_overlap_data();
    void copy_rect_overlap();
    void cursor_mask_alpha();
    void image_is_a_copy();
    void byte_buffer_front_consumption();
};

void TstRfbNative::des_vectors_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("cipher");
    // Published DES vectors; the key is given bit-reversed per byte, as the
    // VNC key is, so the cipher sees the published key.
    QTest::newRow("FIPS key 133457799BBCDFF1")
        << QByteArray::fromHex("c82cea9ed93dfb8f") << QByteArray::fromHex("0123456789abcdef")
        << QByteArray::fromHex("85e813540f0ab405");
    QTest::newRow("zero key (weak, empty password)")
        << QByteArray(8, '\0') << QByteArray(8, '\0') << QByteArray::fromHex("8ca64de9c1b123a7");
}

void TstRfbNative::des_vectors() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, cipher);
    RfbUtil util;
    // Both halves are encrypted independently (ECB).
    QCOMPARE(util.des_encrypt(block + block, key), cipher + cipher);
    QCOMPARE(util.des_encrypt(block, key), QByteArray());
    QCOMPARE(util.des_encrypt(block + block, key.left(7)), QByteArray());
}

void TstRfbNative::pixel_format_round_trip() {
    RfbPixelFormat f;
    f.set_bits_per_pixel(16);
    f.set_depth(15);
    f.set_big_endian_flag(1);
    f.set_true_color_flag(1);
    f.set_red_max(31);
    f.set_green_max(63);
    f.set_blue_max(0x1234);
    f.set_red_shift(11);
    f.set_green_shift(5);
    f.set_blue_shift(0);
    const QByteArray b = f.to_bytes();
    QCOMPARE(b, QByteArray::fromHex("100f0101001f003f1234 0b0500 000000"));
    QCOMPARE(RfbPixelFormat::from_bytes(b.constData()), f);
    QCOMPARE(f.get_blue_max(), 0x1234);
    QCOMPARE(RfbPixelFormat::client_format().to_bytes(),
             QByteArray::fromHex("20180001 00ff00ff00ff 100800 000000"));
}

void TstRfbNative::compact_pixel_bytes_data() {
    QTest::addColumn<QByteArray>("format"); // bpp, depth, true colour, maxima, shifts
    QTest::addColumn<int>("bytes");
    QTest::newRow("the client's: depth 24")
        << QByteArray::fromHex("20180001 00ff00ff00ff 100800") << 3;
    QTest::newRow("depth 32") << QByteArray::fromHex("20200001 00ff00ff00ff 100800") << 4;
    QTest::newRow("depth 24, colours in the top three bytes")
        << QByteArray::fromHex("20180001 00ff00ff00ff 181008") << 4;
    QTest::newRow("depth 24, colour map")
        << QByteArray::fromHex("20180000 00ff00ff00ff 100800") << 4;
    QTest::newRow("16 bits") << QByteArray::fromHex("10100001 001f003f001f 0b0500") << 2;
    QTest::newRow("8 bits") << QByteArray::fromHex("08080001 000700070003 000306") << 1;
}

void TstRfbNative::compact_pixel_bytes() {
    QFETCH(QByteArray, format);
    QFETCH(int, bytes);
    format.append(3, '\0');
    QCOMPARE(RfbPixelFormat::from_bytes(format.constData()).compact_bytes(), bytes);
}

void TstRfbNative::raw_layout_and_offset() {
    RfbFramebuffer fb;
    QVERIFY(fb.set_size(QSize(4, 3)));
    const QByteArray data =
        QByteArray("junk!") + pixel(0x102030) + pixel(0x405060) + pixel(0x708090) + pixel(0xa0b0c0);
    QVERIFY(fb.put_rect_raw(QRect(1, 1, 2, 2), data, 5));
    const QImage img = fb.get_image();
    QCOMPARE(img.format(), QImage::Format_ARGB32);
    QCOMPARE(img.pixel(1, 1), qRgba(0x10, 0x20, 0x30, 255)); // the unused byte is no alpha
    QCOMPARE(img.pixel(2, 1), qRgb(0x40, 0x50, 0x60));
    QCOMPARE(img.pixel(1, 2), qRgb(0x70, 0x80, 0x90));
    QCOMPARE(img.pixel(2, 2), qRgb(0xa0, 0xb0, 0xc0));
    // The memory is the wire layout: the bytes read back as they came.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(fb.image().constScanLine(1)) + 4, 8),
             data.mid(5, 8));
}

void TstRfbNative::refused_writes_data() {
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("bytes");
    QTest::newRow("past right") << QRect(3, 0, 2, 1) << 8;
    QTest::newRow("past bottom") << QRect(0, 2, 1, 2) << 8;
    QTest::newRow("negative") << QRect(-1, 0, 1, 1) << 4;
    QTest::newRow("huge") << QRect(0, 0, 65535, 65535) << 4;
    QTest::newRow("short data") << QRect(0, 0, 2, 2) << 15;
}

void TstRfbNative::refused_writes() {
    QFETCH(QRect, rect);
    QFETCH(int, bytes);
    RfbFramebuffer fb;
    fill_coords(fb, 4, 3);
    const QImage before = fb.get_image();
    const QByteArray data(bytes, '\x7f');
    QVERIFY(!fb.put_rect_raw(rect, data, 0));
    QVERIFY(!fb.put_rect_cursor(rect, data, 0));
    if (!QRect(0, 0, 4, 3).contains(rect)) {
        QVERIFY(!fb.copy_rect(rect, QPoint(0, 0)));
        QVERIFY(!fb.copy_rect(QRect(QPoint(0, 0), rect.size()), rect.topLeft()));
    }
    QVERIFY(!fb.put_rect_raw(QRect(0, 0, 1, 1), data, bytes - 3)); // offset near the end
    QCOMPARE(fb.get_image(), before);
}

void TstRfbNative::copy_rect_overlap_data() {
    QTest::addColumn<QRect>("source");
    QTest::addColumn<QPoint>("dest");
    QTest::newRow("down right") << QRect(1, 1, 5, 4) << QPoint(3, 2);
    QTest::newRow("up left") << QRect(3, 2, 5, 4) << QPoint(1, 1);
    QTest::newRow("same rows, right") << QRect(0, 2, 6, 3) << QPoint(2, 2);
    QTest::newRow("same rows, left") << QRect(2, 2, 6, 3) << QPoint(0, 2);
    QTest::newRow("straight down") << QRect(0, 0, 8, 5) << QPoint(0, 1);
    QTest::newRow("apart") << QRect(0, 0, 2, 2) << QPoint(6, 5);
}

void TstRfbNative::copy_rect_overlap() {
    QFETCH(QRect, source);
    QFETCH(QPoint, dest);
    RfbFramebuffer fb;
    fill_coords(fb, 8, 7);
    const QImage before = fb.get_image();
    QVERIFY(fb.copy_rect(source, dest));
    const QImage after = fb.get_image();
    const QRect target(dest, source.size());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) {
            const QPoint p(x, y);
            const QPoint from = target.contains(p) ? p - dest + source.topLeft() : p;
            QCOMPARE(colour_at(after, x, y), colour_at(before, from.x(), from.y()));
        }
}

void TstRfbNative::cursor_mask_alpha() {
    RfbFramebuffer fb;
    QVERIFY(fb.set_size(QSize(10, 2)));
    QByteArray data;
    for (int i = 0; i < 20; ++i)
        data += pixel(0x00ff00);
    // Row 0: columns 0 and 9 opaque (mask 0x80 0x40); row 1: columns 1-8 (0x7f 0x80).
    data += QByteArray::fromHex("8040"
                                "7f80");
    QVERIFY(fb.put_rect_cursor(QRect(0, 0, 10, 2), data, 0));
    const QImage img = fb.get_image();
    for (int x = 0; x < 10; ++x) {
        QCOMPARE(qAlpha(img.pixel(x, 0)), (x == 0 || x == 9) ? 255 : 0);
        QCOMPARE(qAlpha(img.pixel(x, 1)), (x >= 1 && x <= 8) ? 255 : 0);
    }
    QCOMPARE(colour_at(img, 0, 0), 0x00ff00u);
    QCOMPARE(RfbFramebuffer::cursor_mask_bytes(13, 10), 20);
    // A cursor shorter than its mask is refused.
    QVERIFY(!fb.put_rect_cursor(QRect(0, 0, 10, 2), data.left(data.size() - 1), 0));
}

void TstRfbNative::image_is_a_copy() {
    RfbFramebuffer fb;
    fill_coords(fb, 4, 4);
    QImage a = fb.get_image();
    a.fill(Qt::red);
    QCOMPARE(colour_at(fb.get_image(), 1, 2), quint32(1 << 8 | 2));
    RfbFramebuffer empty;
    QVERIFY(empty.set_size(QSize(0, 0)));
    QVERIFY(empty.get_image().isNull());
}

void TstRfbNative::byte_buffer_front_consumption() {
    platform::ByteBuffer b;
    b.append("abcdef", 6);
    b.consume(2);
    QCOMPARE(QByteArray(b.data(), b.size()), QByteArray("cdef"));
    QCOMPARE(b.u16(0), quint16('c' << 8 | 'd'));
    // The array is not moved by consumption: the front is an offset into it.
    const char* front = b.data();
    b.consume(1);
    QCOMPARE(static_cast<const void*>(b.data()), static_cast<const void*>(front + 1));
    char* tail = b.reserve_back(10);
    memcpy(tail, "XYZ", 3);
    b.commit(3);
    QCOMPARE(QByteArray(b.data(), b.size()), QByteArray("defXYZ"));
    QCOMPARE(QByteArray::fromStdString(b.take(4)), QByteArray("defX"));
    b.consume(100);
    QVERIFY(b.empty());
}

QTEST_MAIN(TstRfbNative)
#include "tst_rfb_native.moc"
