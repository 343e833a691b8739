#include "rfb_deflater.h"
#include "rfb_harness.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <array>
#include <functional>

using namespace rfb_fake;
using C = orvel_vnc::Connection;

namespace {
constexpr int W = 80, H = 70;
constexpr int TIGHT = 7;

quint32 under(int x, int y) {
    return quint32(0x203040 + x * 0x10000 + y);
}
QByteArray desktop_under() {
    return fb_update(1) + rect_header(0, 0, W, H, 0) + raw_pixels(W, H, under);
}

// A TPIXEL of the client format (depth 24): red, green, blue.
QByteArray tp(quint32 rgb) {
    return u8(int(rgb >> 16 & 0xff)) + u8(int(rgb >> 8 & 0xff)) + u8(int(rgb & 0xff));
}

QByteArray compact(qint64 n) {
    QByteArray b = u8(int(n & 0x7f) | (n > 0x7f ? 0x80 : 0));
    if (n > 0x7f) {
        b += u8(int(n >> 7 & 0x7f) | (n > 0x3fff ? 0x80 : 0));
        if (n > 0x3fff)
            b += u8(int(n >> 14 & 0xff));
    }
    return b;
}

QByteArray tight(int x, int y, int w, int h, const QByteArray& body) {
    return rect_header(x, y, w, h, TIGHT) + body;
}
// Filtered data as the server sends it: as it is under 12 bytes, else a
// compact length and the bytes of the stream.
QByteArray data(const QByteArray& filtered, Deflater& z) {
    if (filtered.size() < 12)
        return filtered;
    const QByteArray c = z(filtered);
    return compact(c.size()) + c;
}
QByteArray data(const QByteArray& filtered) {
    Deflater z;
    return data(filtered, z);
}
// Compressed whatever the size.
QByteArray zdata(const QByteArray& bytes) {
    const QByteArray c = Deflater()(bytes);
    return compact(c.size()) + c;
}

using Pixels = std::function<quint32(int, int)>; // rectangle-relative

// Gradient-filtered bytes of an image: each colour byte minus its prediction
// from the left, upper and upper-left bytes (zero outside), modulo 256.
QByteArray gradient_filtered(int w, int h, const Pixels& colour) {
    auto byte = [&](int x, int y, int c) {
        return x < 0 || y < 0 ? 0 : int(colour(x, y) >> (16 - 8 * c) & 0xff);
    };
    QByteArray b;
    b.reserve(w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int p = std::clamp(
                    byte(x - 1, y, c) + byte(x, y - 1, c) - byte(x - 1, y - 1, c), 0, 255);
                b += char(byte(x, y, c) - p);
            }
        }
    return b;
}

// A JPEG image of the picture at full quality, no subsampling.
QByteArray jpeg_of(int w, int h, const Pixels& colour, int quality = 95) {
    QByteArray rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const quint32 c = colour(x, y);
            rgb += char(c >> 16 & 0xff);
            rgb += char(c >> 8 & 0xff);
            rgb += char(c & 0xff);
        }
    tjhandle t = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(t, reinterpret_cast<const unsigned char*>(rgb.constData()), w, 0, h,
                               TJPF_RGB, &out, &size, TJSAMP_444, quality, 0);
    QByteArray jpeg =
        rc == 0 ? QByteArray(reinterpret_cast<const char*>(out), int(size)) : QByteArray();
    tjFree(out);
    tjDestroy(t);
    return jpeg;
}
QByteArray jpeg_rect(int x, int y, int w, int h, const QByteArray& jpeg) {
    return tight(x, y, w, h, u8(0x90) + compact(jpeg.size()) + jpeg);
}

quint32 smooth(int x, int y) {
    return quint32((x * 7 % 256) << 16 | (y * 5 % 256) << 8 | ((x + y) * 3 % 256));
}

// The difference from `under` with the rectangle painted by `want`.
QString mismatch(const QImage& got, const QRect& rect, const Pixels& want) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const quint32 w = rect.contains(x, y) ? want(x - rect.x(), y - rect.y()) : under(x, y);
            if ((got.pixel(x, y) & 0xffffff) != w)
                return QStringLiteral("(%1,%2): %3, want %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y) & 0xffffff, 6, 16)
                    .arg(w, 6, 16);
        }
    return {};
}

Pixels solid(quint32 c) {
    return [c](int, int) { return c; };
}
// Colours of a palette by index.
Pixels indexed(const QList<quint32>& pal, const QList<int>& index, int w) {
    return [=](int x, int y) { return pal[index[y * w + x]]; };
}
QByteArray palette_bytes(const QList<quint32>& pal) {
    QByteArray b = u8(int(pal.size()) - 1);
    for (quint32 c : pal)
        b += tp(c);
    return b;
}
QByteArray copy_bytes(int w, int h, const Pixels& p) {
    QByteArray b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b += tp(p(x, y));
    return b;
}
// Filtered data in the forms without zlib: as it is under 12 bytes, else a
// compact length and the data.
QByteArray plain(const QByteArray& filtered) {
    return filtered.size() < 12 ? filtered : compact(filtered.size()) + filtered;
}
} // namespace

Q_DECLARE_METATYPE(Pixels)

// Tight from hand-made rectangles: every form and filter, the four streams
// and their resets, compact lengths, reads split anywhere, JPEG through
// TurboJPEG's own compressor, and bad data.
class TstRfbTight : public QObject {
    Q_OBJECT
  private slots:
    void forms_data();
    void forms();
    void compact_lengths_data();
    void compact_lengths();
    void streams_and_resets();
    void large_rectangle_data();
    void large_rectangle();
    void jpeg();
    void split_anywhere();
    void bad_rects_data();
    void bad_rects();
    void corrupt_stream_mid_way();
};

void TstRfbTight::forms_data() {
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QByteArray>("body"); // after the rectangle header
    QTest::addColumn<Pixels>("want");

    QTest::newRow("fill") << QRect(3, 4, 5, 6) << (u8(0x80) + tp(0x123456)) << solid(0x123456);
    QTest::newRow("fill of the whole desktop")
        << QRect(0, 0, W, H) << (u8(0x80) + tp(0xfedcba)) << solid(0xfedcba);
    const Pixels two = [](int x, int) { return x ? 0xa0b0c0u : 0x010203u; };
    QTest::newRow("copy, 6 bytes as they are")
        << QRect(1, 2, 2, 1) << (u8(0x00) + tp(0x010203) + tp(0xa0b0c0)) << two;
    QTest::newRow("copy with its filter byte")
        << QRect(1, 2, 2, 1) << (u8(0x40) + u8(0) + tp(0x010203) + tp(0xa0b0c0)) << two;
    for (int stream = 0; stream < 4; ++stream)
        QTest::addRow("copy through stream %d", stream)
            << QRect(10, 20, 7, 5) << (u8(stream << 4) + data(copy_bytes(7, 5, smooth)))
            << Pixels(smooth);
    QTest::newRow("copy of 4 pixels: 12 bytes go through zlib")
        << QRect(0, 0, 4, 1) << (u8(0x10) + data(copy_bytes(4, 1, smooth))) << Pixels(smooth);
    QTest::newRow("copy without zlib")
        << QRect(10, 20, 7, 5) << (u8(0xa0) + plain(copy_bytes(7, 5, smooth))) << Pixels(smooth);
    QTest::newRow("copy without zlib, 9 bytes as they are")
        << QRect(10, 20, 3, 1) << (u8(0xa0) + plain(copy_bytes(3, 1, smooth))) << Pixels(smooth);
    QTest::newRow("copy without zlib, its filter byte and a reset")
        << QRect(0, 0, 9, 9) << (u8(0xe1) + u8(0) + plain(copy_bytes(9, 9, smooth)))
        << Pixels(smooth);

    // Two colours, one bit a pixel, rows of 10 padded to two bytes:
    // 1011000001, 0100000010.
    const QList<quint32> pal2{0x111111, 0xeeeeee};
    const QList<int> bits{1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0};
    QTest::newRow("palette of 2, rows padded")
        << QRect(5, 5, 10, 2)
        << (u8(0x50) + u8(1) + palette_bytes(pal2) + QByteArray::fromHex("b0404080"))
        << indexed(pal2, bits, 10);
    QList<int> bits64;
    QByteArray packed;
    for (int i = 0; i < 64 * 3; ++i) {
        bits64 << ((i * 7 / 3) & 1);
        if (i % 8 == 0)
            packed += '\0';
        packed.back() = char(packed.back() | (bits64.last() << (7 - i % 8)));
    }
    QTest::newRow("palette of 2 through zlib")
        << QRect(0, 60, 64, 3) << (u8(0x60) + u8(1) + palette_bytes(pal2) + data(packed))
        << indexed(pal2, bits64, 64);
    const QList<quint32> pal3{0xff0000, 0x00ff00, 0x0000ff};
    const QList<int> idx3{0, 1, 2, 2, 1, 0, 1, 1, 1};
    QByteArray idx3_bytes;
    for (int i : idx3)
        idx3_bytes += char(i);
    QTest::newRow("palette of 3, 8 bits as they are")
        << QRect(70, 60, 3, 3) << (u8(0x70) + u8(1) + palette_bytes(pal3) + idx3_bytes)
        << indexed(pal3, idx3, 3);
    QList<quint32> pal256;
    QList<int> idx256;
    QByteArray idx256_bytes;
    for (int i = 0; i < 256; ++i) {
        pal256 << quint32(i * 0x010101 ^ 0x00a000);
        idx256 << (255 - i);
        idx256_bytes += char(255 - i);
    }
    QTest::newRow("palette of 256 through zlib")
        << QRect(60, 0, 16, 16) << (u8(0x40) + u8(1) + palette_bytes(pal256) + data(idx256_bytes))
        << indexed(pal256, idx256, 16);

    QTest::newRow("gradient") << QRect(2, 30, 9, 7)
                              << (u8(0x40) + u8(2) + data(gradient_filtered(9, 7, smooth)))
                              << Pixels(smooth);
    // Sharp edges: predictions past 0 and 255 are kept to the range.
    const Pixels edges = [](int x, int y) {
        return ((x + y) % 3 == 0) ? 0xffffffu : (x % 2 ? 0x000000u : 0xff00ffu);
    };
    QTest::newRow("gradient, predictions kept to 0..255")
        << QRect(40, 40, 6, 6) << (u8(0x70) + u8(2) + data(gradient_filtered(6, 6, edges)))
        << edges;
    QTest::newRow("gradient of one pixel as it is")
        << QRect(0, 0, 1, 1) << (u8(0x40) + u8(2) + gradient_filtered(1, 1, smooth))
        << Pixels(smooth);
    QTest::newRow("palette of 2 without zlib")
        << QRect(0, 60, 64, 3) << (u8(0xe0) + u8(1) + palette_bytes(pal2) + plain(packed))
        << indexed(pal2, bits64, 64);
    QTest::newRow("palette of 256 without zlib")
        << QRect(60, 0, 16, 16) << (u8(0xe0) + u8(1) + palette_bytes(pal256) + plain(idx256_bytes))
        << indexed(pal256, idx256, 16);
    QTest::newRow("gradient without zlib")
        << QRect(40, 40, 6, 6) << (u8(0xe0) + u8(2) + plain(gradient_filtered(6, 6, edges)))
        << edges;
    QTest::newRow("empty copy") << QRect(0, 0, 0, 0) << u8(0x00) << solid(0);
    QTest::newRow("empty fill") << QRect(W, H, 0, 0) << (u8(0x80) + tp(1)) << solid(0);
}

void TstRfbTight::forms() {
    QFETCH(QRect, rect);
    QFETCH(QByteArray, body);
    QFETCH(Pixels, want);
    RfbHarness hs;
    hs.establish(W, H);
    hs.feed(desktop_under());
    QSignalSpy desk(hs.c, &C::desktop_fb_changed);
    hs.s->take_written();
    hs.feed(fb_update(1) + tight(rect.x(), rect.y(), rect.width(), rect.height(), body));
    QVERIFY2(hs.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(hs.c->get_error()));
    QCOMPARE(hs.c->receive_buffer_size(), 0);
    QCOMPARE(hs.s->take_written(), fb_request(true, W, H));
    QCOMPARE(desk.count(), 1);
    QCOMPARE(hs.c->get_rect_counts().at(TIGHT), 1);
    const QString bad = mismatch(hs.c->get_desktop_fb()->get_image(), rect, want);
    QVERIFY2(bad.isEmpty(), qPrintable(bad));
}

// Lengths of one, two and three bytes at their edges, from incompressible
// data (stored blocks) of a chosen size.
void TstRfbTight::compact_lengths_data() {
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("length_bytes");
    QTest::newRow("one byte") << 20 << 1;      // 80 bytes stored: 80 + 11
    QTest::newRow("two bytes") << 40 << 2;     // 160 + 11
    QTest::newRow("three bytes") << 5600 << 3; // 16800 + 16
}

void TstRfbTight::compact_lengths() {
    QFETCH(int, pixels);
    QFETCH(int, length_bytes);
    const int w = pixels >= 80 ? 80 : pixels, h = pixels / w;
    const Pixels noise = [](int x, int y) {
        return quint32((x * 2654435761u + y * 40503u) >> 8) & 0xffffff;
    };
    z_stream z{};
    deflateInit(&z, 0); // stored: the length is the data's plus the framing
    const QByteArray raw = copy_bytes(w, h, noise);
    QByteArray stored(int(deflateBound(&z, uLong(raw.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(stored.data());
    z.avail_out = uInt(stored.size());
    deflate(&z, Z_SYNC_FLUSH);
    stored.resize(stored.size() - int(z.avail_out));
    deflateEnd(&z);
    const QByteArray len = compact(stored.size());
    QCOMPARE(len.size(), length_bytes);
    RfbHarness hs;
    hs.establish(W, H);
    hs.feed(desktop_under());
    hs.feed(fb_update(1) + tight(0, 0, w, h, u8(0) + len + stored));
    QVERIFY2(hs.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(hs.c->get_error()));
    const QString bad = mismatch(hs.c->get_desktop_fb()->get_image(), QRect(0, 0, w, h), noise);
    QVERIFY2(bad.isEmpty(), qPrintable(bad));
}

// Each stream continues across rectangles and updates independently of the
// others; a reset bit makes the decoder start that stream afresh, and only
// that one; a new connection starts all four afresh.
void TstRfbTight::streams_and_resets() {
    RfbHarness hs;
    hs.establish(W, H);
    std::array<Deflater, 4> z;
    auto copy_on = [&](int stream, int control_extra, Deflater& d, int x, quint32 c) {
        return tight(x, 0, 4, 4,
                     u8(stream << 4 | control_extra) + data(copy_bytes(4, 4, solid(c)), d));
    };
    QByteArray msg = fb_update(4);
    for (int s = 0; s < 4; ++s)
        msg += copy_on(s, 0, z[size_t(s)], s * 4, 0x100000u * quint32(s + 1));
    hs.feed(msg);
    msg = fb_update(4);
    for (int s = 3; s >= 0; --s)
        msg += copy_on(s, 0, z[size_t(s)], 20 + s * 4, 0x000100u * quint32(s + 1));
    hs.feed(msg);
    QVERIFY2(hs.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(hs.c->get_error()));
    // Stream 2 restarts (bit 2) in a fill rectangle; stream 1 goes on.
    Deflater fresh2;
    hs.feed(fb_update(3) + tight(0, 10, 1, 1, u8(0x84) + tp(0x0a0b0c)) +
            copy_on(2, 0, fresh2, 40, 0x777777) + copy_on(1, 0, z[1], 44, 0x888888));
    QVERIFY2(hs.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(hs.c->get_error()));
    const QImage img = hs.c->get_desktop_fb()->get_image();
    for (int s = 0; s < 4; ++s) {
        QCOMPARE(img.pixel(s * 4 + 3, 3) & 0xffffff, 0x100000u * quint32(s + 1));
        QCOMPARE(img.pixel(20 + s * 4, 0) & 0xffffff, 0x000100u * quint32(s + 1));
    }
    QCOMPARE(img.pixel(0, 10) & 0xffffff, 0x0a0b0cu);
    QCOMPARE(img.pixel(43, 3) & 0xffffff, 0x777777u);
    QCOMPARE(img.pixel(47, 3) & 0xffffff, 0x888888u);
    // All four reset by one control byte, in a basic rectangle on stream 3.
    std::array<Deflater, 4> again;
    hs.feed(fb_update(2) + copy_on(3, 0x0f, again[3], 60, 0x999999) +
            copy_on(0, 0, again[0], 64, 0xaaaaaa));
    QVERIFY2(hs.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(hs.c->get_error()));
    QCOMPARE(hs.c->get_desktop_fb()->get_image().pixel(67, 0) & 0xffffff, 0xaaaaaau);

    // Reconnected, a fresh stream needs no reset bit.
    hs.s->chunks.clear();
    hs.establish(W, H);
    Deflater other;
    hs.feed(fb_update(1) + copy_on(1, 0, other, 0, 0xabcdef));
    QVERIFY2(hs.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(hs.c->get_error()));
    QCOMPARE(hs.c->get_desktop_fb()->get_image().pixel(0, 0) & 0xffffff, 0xabcdefu);
}

// A rectangle whose filtered data is over a megabyte comes through the
// stream in parts; rows on both sides of each part's edge are right.
void TstRfbTight::large_rectangle_data() {
    QTest::addColumn<int>("filter");
    QTest::newRow("copy") << 0;
    QTest::newRow("gradient") << 2;
}

void TstRfbTight::large_rectangle() {
    QFETCH(int, filter);
    constexpr int LW = 800, LH = 480; // 1.1 MB of pixels
    const Pixels picture = [](int x, int y) {
        return (quint32((x * 2654435761u ^ y * 40503u) >> 5) & 0xffffff) ^ quint32(x * y);
    };
    const QByteArray filtered =
        filter == 0 ? copy_bytes(LW, LH, picture) : gradient_filtered(LW, LH, picture);
    RfbHarness hs;
    hs.establish(LW, LH);
    hs.feed(fb_update(1) + tight(0, 0, LW, LH, u8(0x40) + u8(filter) + zdata(filtered)));
    QVERIFY2(hs.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(hs.c->get_error()));
    const QImage img = hs.c->get_desktop_fb()->get_image();
    for (int y = 0; y < LH; ++y)
        for (int x = 0; x < LW; ++x)
            if ((img.pixel(x, y) & 0xffffff) != picture(x, y))
                QFAIL(qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
}

// A JPEG rectangle shows what TurboJPEG decodes from the same bytes, close
// to the picture it was made from, at its place in the framebuffer rows. The
// reset bits count in a JPEG rectangle too.
void TstRfbTight::jpeg() {
    const QRect r(7, 9, 37, 21);
    const QByteArray jpeg = jpeg_of(r.width(), r.height(), smooth);
    QVERIFY(!jpeg.isEmpty());
    QByteArray ref(r.width() * r.height() * 3, '\0');
    tjhandle t = tjInitDecompress();
    QCOMPARE(tjDecompress2(t, reinterpret_cast<const unsigned char*>(jpeg.constData()), jpeg.size(),
                           reinterpret_cast<unsigned char*>(ref.data()), r.width(), 0, r.height(),
                           TJPF_RGB, 0),
             0);
    tjDestroy(t);
    auto decoded = [&](int x, int y) {
        const int i = (y * r.width() + x) * 3;
        return quint32(uchar(ref[i]) << 16 | uchar(ref[i + 1]) << 8 | uchar(ref[i + 2]));
    };
    RfbHarness hs;
    hs.establish(W, H);
    hs.feed(desktop_under());
    Deflater old;
    hs.feed(fb_update(1) + tight(0, 0, 4, 4, u8(0x00) + data(copy_bytes(4, 4, solid(1)), old)));
    QSignalSpy desk(hs.c, &C::desktop_fb_changed);
    Deflater fresh;
    hs.feed(fb_update(2) +
            tight(r.x(), r.y(), r.width(), r.height(), u8(0x91) + compact(jpeg.size()) + jpeg) +
            tight(0, 0, 4, 4, u8(0x00) + data(copy_bytes(4, 4, solid(0x424242)), fresh)));
    QVERIFY2(hs.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(hs.c->get_error()));
    QCOMPARE(desk.count(), 1);
    const QImage img = hs.c->get_desktop_fb()->get_image();
    QString bad;
    int worst = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            quint32 want = under(x, y);
            if (r.contains(x, y))
                want = decoded(x - r.x(), y - r.y());
            else if (x < 4 && y < 4)
                want = 0x424242;
            if ((img.pixel(x, y) & 0xffffff) != want && bad.isEmpty())
                bad = QStringLiteral("(%1,%2)").arg(x).arg(y);
            if (r.contains(x, y))
                for (int shift : {0, 8, 16})
                    worst = std::max(worst,
                                     std::abs(int(img.pixel(x, y) >> shift & 0xff) -
                                              int(smooth(x - r.x(), y - r.y()) >> shift & 0xff)));
        }
    QVERIFY2(bad.isEmpty(), qPrintable(bad));
    QVERIFY2(worst <= 16, qPrintable(QString::number(worst)));
}

// An update read in two parts cut at every byte and in one-byte reads,
// through the stream and through the receive buffer.
void TstRfbTight::split_anywhere() {
    Deflater z1, z2;
    const QList<quint32> pal2{0x111111, 0xeeeeee};
    const QByteArray jpeg = jpeg_of(8, 8, smooth);
    // One statement each: the rectangles on stream 1 must deflate in order.
    QByteArray msg = fb_update(6) + tight(1, 1, 3, 2, u8(0x80) + tp(0x313233));
    msg += tight(10, 10, 5, 5, u8(0x10) + data(copy_bytes(5, 5, smooth), z1));
    msg += tight(20, 10, 16, 8,
                 u8(0x60) + u8(1) + palette_bytes(pal2) + data(QByteArray(16, char(0x5a)), z2));
    msg += tight(0, 40, 6, 3, u8(0x50) + u8(2) + data(gradient_filtered(6, 3, smooth), z1));
    msg += tight(40, 40, 8, 8, u8(0x90) + compact(jpeg.size()) + jpeg);
    msg += solid_raw(0, 30, 2, 2, 0x313131);
    RfbHarness ref;
    ref.establish(W, H);
    ref.feed(desktop_under() + msg);
    QVERIFY2(ref.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
             qPrintable(ref.c->get_error()));
    const QImage want = ref.c->get_desktop_fb()->get_image();
    QCOMPARE(want.pixel(3, 2) & 0xffffff, 0x313233u);
    QCOMPARE(want.pixel(21, 10) & 0xffffff, 0xeeeeeeu);
    QCOMPARE(want.pixel(5, 42) & 0xffffff, smooth(5, 2));
    for (bool through_buffer : {false, true}) {
        for (int cut = 0; cut < msg.size(); ++cut) {
            RfbHarness h;
            h.establish(W, H);
            h.feed(desktop_under());
            h.s->take_written();
            h.deliver(RfbHarness::split(msg, cut), through_buffer);
            const QString where = QStringLiteral("%1 at %2").arg(through_buffer).arg(cut);
            QVERIFY2(h.c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES,
                     qPrintable(where + QLatin1Char(' ') + h.c->get_error()));
            QCOMPARE(h.c->receive_buffer_size(), 0);
            QCOMPARE(h.s->take_written(), fb_request(true, W, H));
            QVERIFY2(h.c->get_desktop_fb()->get_image() == want, qPrintable(where));
        }
    }
}

void TstRfbTight::bad_rects_data() {
    QTest::addColumn<QByteArray>("rect");
    QTest::addColumn<QString>("error");
    for (int form : {11, 12, 15})
        QTest::addRow("compression type %d", form)
            << tight(0, 0, 4, 4, u8(form << 4) + QByteArray(64, '\0'))
            << QStringLiteral("Tight compression type %1 unknown").arg(form);
    for (int filter : {3, 255})
        QTest::addRow("filter %d", filter)
            << tight(0, 0, 4, 4, u8(0x40) + u8(filter) + QByteArray(64, '\0'))
            << QStringLiteral("Tight filter %1 unknown").arg(filter);
    // The count byte says colours - 1: 0 makes one colour, which a palette
    // never has; 255 makes 256, the most (see the forms).
    QTest::newRow("palette of 1 colour")
        << tight(0, 0, 4, 4, u8(0x40) + u8(1) + u8(0) + tp(1) + QByteArray(16, '\0'))
        << QStringLiteral("Tight palette of 1 colour");
    QTest::newRow("palette index past the palette")
        << tight(0, 0, 3, 1,
                 u8(0x40) + u8(1) + u8(2) + tp(1) + tp(2) + tp(3) + u8(0) + u8(3) + u8(1))
        << QStringLiteral("Tight palette index past the palette");
    QTest::newRow("palette index past the palette through zlib")
        << tight(0, 0, 4, 4,
                 u8(0x40) + u8(1) + u8(3) + tp(1) + tp(2) + tp(3) + tp(4) +
                     data(QByteArray(15, '\1') + QByteArray(1, char(200))))
        << QStringLiteral("Tight palette index past the palette");
    const QString too_much = QStringLiteral("Tight data inflates past its rectangle");
    const QString too_little = QStringLiteral("Tight data ends inside its rectangle");
    QTest::newRow("copy a byte too many")
        << tight(0, 0, 4, 1, u8(0) + data(copy_bytes(4, 1, smooth) + u8(0))) << too_much;
    QTest::newRow("copy a byte short")
        << tight(0, 0, 4, 1, u8(0) + zdata(copy_bytes(4, 1, smooth).left(11))) << too_little;
    // Without zlib the length is the filtered data's own.
    QTest::newRow("copy without zlib, a byte short")
        << tight(0, 0, 4, 4, u8(0xa0) + compact(47) + QByteArray(47, '\0'))
        << QStringLiteral("Tight data too short: 47 bytes for 4x4");
    QTest::newRow("copy without zlib, a byte too many")
        << tight(0, 0, 4, 4, u8(0xa0) + compact(49) + QByteArray(49, '\0'))
        << QStringLiteral("Tight data too long: 49 bytes for 4x4");
    // 8 MiB of zeros deflate to some 8 KB: more than 64x2 pixels of two
    // colours (16 bytes) can take, refused before inflating.
    const QByteArray zeros = Deflater()(QByteArray(8 << 20, '\0'));
    QTest::newRow("8 MiB for 64x2 pixels of two colours")
        << tight(0, 0, 64, 2,
                 u8(0x40) + u8(1) + u8(1) + tp(1) + tp(2) + compact(zeros.size()) + zeros)
        << QStringLiteral("Tight data too long: %1 bytes for 64x2").arg(zeros.size());
    QTest::newRow("64 KiB of zeros for a 4x4 copy")
        << tight(0, 0, 4, 4, u8(0) + data(QByteArray(64 << 10, '\0'))) << too_much;
    QTest::newRow("nothing inflated") << tight(0, 0, 4, 4, u8(0) + compact(0)) << too_little;
    QTest::newRow("not zlib") << tight(0, 0, 4, 4, u8(0) + compact(8) + QByteArray(8, char(0xff)))
                              << QStringLiteral(
                                     "Tight zlib stream corrupt: incorrect header check");
    // A compact length takes at most 22 bits, under 4 MiB; more than a
    // rectangle's data can take ends the connection before anything is read.
    QTest::newRow("longest compact length")
        << tight(0, 0, 4, 4, u8(0) + QByteArray::fromHex("ffffff"))
        << QStringLiteral("Tight data too long: 4194303 bytes for 4x4");
    QTest::newRow("JPEG longer than a rectangle can take")
        << tight(0, 0, 4, 4, u8(0x90) + QByteArray::fromHex("808008"))
        << QStringLiteral("Tight data too long: 131072 bytes for 4x4");
    const QByteArray jpeg = jpeg_of(16, 8, smooth);
    QTest::newRow("JPEG wider than the rectangle")
        << jpeg_rect(0, 0, 15, 8, jpeg)
        << QStringLiteral("Tight JPEG of 16x8 for a rectangle of 15x8");
    QTest::newRow("JPEG taller than the rectangle")
        << jpeg_rect(0, 0, 16, 4, jpeg)
        << QStringLiteral("Tight JPEG of 16x8 for a rectangle of 16x4");
    QTest::newRow("JPEG for an empty rectangle")
        << jpeg_rect(0, 0, 0, 0, jpeg)
        << QStringLiteral("Tight JPEG of 16x8 for a rectangle of 0x0");
    QTest::newRow("JPEG truncated")
        << jpeg_rect(0, 0, 16, 8, jpeg.left(jpeg.size() - 40)) << QStringLiteral("JPEG");
    QTest::newRow("JPEG header only")
        << jpeg_rect(0, 0, 16, 8, jpeg.left(20)) << QStringLiteral("JPEG");
    QTest::newRow("not a JPEG") << jpeg_rect(0, 0, 16, 8, QByteArray(300, 'j'))
                                << QStringLiteral("JPEG");
    QTest::newRow("outside the desktop") << tight(W - 1, 0, 2, 1, u8(0x80) + tp(1))
                                         << QStringLiteral("Tight rectangle outside the desktop");
}

void TstRfbTight::bad_rects() {
    QFETCH(QByteArray, rect);
    QFETCH(QString, error);
    RfbHarness h;
    h.establish(W, H);
    h.feed(desktop_under());
    QSignalSpy desk(h.c, &C::desktop_fb_changed);
    h.s->take_written();
    h.feed(fb_update(1) + rect);
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    // JPEG errors carry the decoder's own reason after a fixed start.
    if (error == QLatin1String("JPEG"))
        QVERIFY2(h.c->get_error().startsWith(QLatin1String("Tight JPEG data corrupt: ")),
                 qPrintable(h.c->get_error()));
    else
        QCOMPARE(h.c->get_error(), error);
    QCOMPARE(h.fx.log_texts(), QStringList{RfbHarness::ended(h.c->get_error())});
    QCOMPARE(desk.count(), 0);
    QVERIFY(h.s->written.isEmpty());
}

// A stream that goes bad in a later rectangle ends the connection with zlib's
// reason; the earlier rectangle stays.
void TstRfbTight::corrupt_stream_mid_way() {
    RfbHarness h;
    h.establish(W, H);
    Deflater z;
    h.feed(fb_update(1) + tight(0, 0, 4, 4, u8(0x20) + data(copy_bytes(4, 4, solid(0x0f0f0f)), z)));
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QByteArray next = z(copy_bytes(4, 4, solid(1)));
    // A stored block whose length check does not hold.
    next = QByteArray::fromHex("0005000000") + next;
    h.feed(fb_update(1) + tight(0, 0, 4, 4, u8(0x20) + compact(next.size()) + next));
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QVERIFY2(h.c->get_error().startsWith(QLatin1String("Tight zlib stream corrupt: ")),
             qPrintable(h.c->get_error()));
    QCOMPARE(h.c->get_desktop_fb()->get_image().pixel(3, 3) & 0xffffff, 0x0f0f0fu);
}

QTEST_MAIN(TstRfbTight)
#include "tst_rfb_tight.moc"
