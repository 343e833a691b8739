// The Auto rule: when JPEG goes on and off from the measured update
// throughput, and the connection telling the server.
#include "orvel_vnc/rfb_auto_jpeg.h"
#include "orvel_vnc/rfb_encodings.h"
#include "rfb_harness.h"

#include <cmath>

using namespace rfb_fake;
using C = orvel_vnc::Connection;
using R = orvel_vnc::AutoJpegRule;
using orvel_vnc::EncodingPrefs;
using P = EncodingPrefs::Preferred;

namespace {
struct Upd {
    double start, end;
    qint64 bytes;
};
using Upds = QList<Upd>;

// `count` updates of `bytes`, each taking `busy` seconds, one every `every`
// seconds from `t0`.
Upds series(double t0, int count, qint64 bytes, double busy, double every) {
    Upds u;
    for (int i = 0; i < count; ++i)
        u.append({t0 + i * every, t0 + i * every + busy, bytes});
    return u;
}
} // namespace

Q_DECLARE_METATYPE(Upd)

class TstRfbAutoJpeg : public QObject {
    Q_OBJECT
  private slots:
    void rule_data();
    void rule();
    void measure();
    void connection_follows_the_rule_data();
    void connection_follows_the_rule();
};

// A 100 x 100 desktop needs 400000 bytes/s; the window needs 262144 bytes.
void TstRfbAutoJpeg::rule_data() {
    QTest::addColumn<bool>("loopback");
    QTest::addColumn<Upds>("updates");
    QTest::addColumn<QString>("states"); // JPEG after each update: 0 off, 1 on

    QTest::newRow("fast link stays off")
        << false << series(0, 4, 300000, 0.1, 1) << QStringLiteral("0000");
    QTest::newRow("slow link turns it on")
        << false << series(0, 3, 300000, 1.0, 1.5) << QStringLiteral("111");
    QTest::newRow("just below the need")
        << false << series(0, 1, 399000, 1.0, 1) << QStringLiteral("1");
    QTest::newRow("just at the need")
        << false << series(0, 1, 400000, 1.0, 1) << QStringLiteral("0");
    QTest::newRow("too few bytes to judge")
        << false << series(0, 6, 40000, 1.0, 1.5) << QStringLiteral("000000");
    QTest::newRow("enough bytes once they add up")
        << false << series(0, 8, 40000, 0.5, 0.6) << QStringLiteral("00000011");
    // 100000 bytes in 0.05 s once a second: 2 MB/s while busy, 100 kB/s of wall time.
    QTest::newRow("idle time between updates is not counted")
        << false << series(0, 8, 100000, 0.05, 1) << QStringLiteral("00000000");
    QTest::newRow("updates without measurable time are fast")
        << false << series(0, 3, 300000, 0.0, 1) << QStringLiteral("000");
    QTest::newRow("loopback never turns it on")
        << true << series(0, 3, 300000, 1.0, 1.5) << QStringLiteral("000");
    // On at 1 s; fast updates within the hold change nothing, after it they do.
    QTest::newRow("hold after a change")
        << false << series(0, 1, 300000, 1.0, 1) + series(2, 10, 300000, 0.01, 1)
        << QStringLiteral("11111111110");
    // 600 kB/s lies between the need and twice it: JPEG stays on.
    QTest::newRow("hysteresis keeps it on")
        << false << series(0, 1, 300000, 1.0, 1) + series(12, 6, 300000, 0.5, 1)
        << QStringLiteral("1111111");
    QTest::newRow("twice the need turns it off")
        << false << series(0, 1, 300000, 1.0, 1) + series(12, 2, 400000, 0.5, 1)
        << QStringLiteral("100");
    // Slow updates leave the window after 5 s; fast ones then decide alone.
    QTest::newRow("the window forgets")
        << false
        << series(0, 1, 300000, 1.0, 1) + series(11, 2, 300000, 1.0, 1) +
               series(20, 2, 300000, 0.1, 1)
        << QStringLiteral("11100");
}

void TstRfbAutoJpeg::rule() {
    QFETCH(bool, loopback);
    QFETCH(Upds, updates);
    QFETCH(QString, states);
    R r;
    r.reset(loopback, 100, 100);
    QCOMPARE(r.needed(), 400000.0);
    QString got;
    bool was = false;
    for (const Upd& u : updates) {
        const bool changed = r.update(u.start, u.end, u.bytes);
        QCOMPARE(changed, r.jpeg_on() != was);
        was = r.jpeg_on();
        got += r.jpeg_on() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(r.jpeg_quality(), r.jpeg_on() ? R::JPEG_QUALITY : -1);
    }
    QCOMPARE(got, states);
}

void TstRfbAutoJpeg::measure() {
    R hd;
    hd.reset(false, 1920, 1080);
    QCOMPARE(hd.needed(), 1920.0 * 1080 * 4 * 10);
    // A 1 x 1 desktop needs 40 bytes/s: nothing here changes the state.
    R r;
    r.reset(false, 1, 1);
    QCOMPARE(r.throughput(), -1.0);
    r.update(0, 2, 300000);
    QCOMPARE(r.throughput(), 150000.0);
    r.update(3, 3, 100000);
    QCOMPARE(r.throughput(), 200000.0);
    // A bigger desktop needs more: the same link turns JPEG on.
    R s;
    s.reset(false, 100, 100);
    QVERIFY(!s.update(0, 0.5, 300000)); // 600 kB/s against 400 kB/s
    s.set_desktop_size(1000, 1000);
    QVERIFY(s.update(1, 1.5, 300000));
    QVERIFY(s.jpeg_on());
    // A new connection starts lossless, whatever came before.
    s.reset(false, 100, 100);
    QVERIFY(!s.jpeg_on());
    QCOMPARE(s.throughput(), -1.0);
    R z;
    z.reset(false, 1, 1);
    z.update(0, 0, 300000);
    QVERIFY(std::isinf(z.throughput()));
}

void TstRfbAutoJpeg::connection_follows_the_rule_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("preferred");
    QTest::addColumn<bool>("follows");
    QTest::newRow("auto, lan") << QStringLiteral("10.1.2.3") << int(P::Auto) << true;
    QTest::newRow("auto, loopback") << QStringLiteral("127.0.0.1") << int(P::Auto) << false;
    QTest::newRow("auto, localhost") << QStringLiteral("localhost") << int(P::Auto) << false;
    QTest::newRow("tight chosen") << QStringLiteral("10.1.2.3") << int(P::Tight) << false;
}

// A 256 x 256 desktop needs 2621440 bytes/s; a raw update is 262160 bytes.
void TstRfbAutoJpeg::connection_follows_the_rule() {
    QFETCH(QString, address);
    QFETCH(int, preferred);
    QFETCH(bool, follows);
    constexpr int S = 256;
    RfbHarness h;
    const EncodingPrefs prefs{P(preferred), -1, 4};
    h.c->set_encoding_prefs(prefs);
    QVERIFY(h.c->connect_to_server(address, 5900));
    h.tick();
    h.feed("RFB 003.008\n");
    h.feed(u8(1) + u8(1));
    h.feed(u32(0));
    h.feed(server_init(S, S, "desk"));
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    h.fx.engine().advance(0.1); // the first pointer event goes out
    h.s->take_written();

    auto set_encodings_with = [](const EncodingPrefs& p) {
        const QList<int32_t> list = orvel_vnc::encoding_list(p) << int32_t(0xC0A1E5CE);
        QByteArray b = u8(2) + u8(0) + u16(int(list.size()));
        for (int32_t e : list)
            b += s32(e);
        return b;
    };
    const QByteArray update = fb_update(1) + solid_raw(0, 0, S, S, 0x336699);
    // Over a slow link: half the update, a second, the other half (262 kB/s).
    h.feed(update.left(update.size() / 2));
    h.fx.engine().advance(1.0);
    h.feed(update.mid(update.size() / 2));
    EncodingPrefs jpeg = prefs;
    jpeg.jpeg_quality = R::JPEG_QUALITY;
    // The next request went out as the update ended; the new list follows it.
    QCOMPARE(h.s->take_written(),
             fb_request(true, S, S) + (follows ? set_encodings_with(jpeg) : QByteArray()));
    QCOMPARE(h.c->get_effective_encoding_prefs().jpeg_quality, follows ? 6 : -1);
    QCOMPARE(h.c->get_encoding_prefs(), prefs);

    // Fast again after the hold: back to lossless.
    h.fx.engine().advance(R::HOLD);
    h.s->take_written();
    h.feed(update + update);
    const QByteArray after_fast = h.s->take_written();
    QCOMPARE(after_fast.contains(set_encodings_with(prefs)), follows);
    QCOMPARE(h.c->get_effective_encoding_prefs().jpeg_quality, -1);
    QVERIFY(h.c->get_bytes_received() > 3 * update.size());

    // A new connection starts lossless.
    if (follows) {
        h.feed(update.left(update.size() / 2));
        h.fx.engine().advance(1.0);
        h.feed(update.mid(update.size() / 2));
        QCOMPARE(h.c->get_effective_encoding_prefs().jpeg_quality, -1); // within the hold
        h.fx.engine().advance(R::HOLD);
        h.feed(update.left(update.size() / 2));
        h.fx.engine().advance(1.0);
        h.feed(update.mid(update.size() / 2));
        QCOMPARE(h.c->get_effective_encoding_prefs().jpeg_quality, 6);
        QVERIFY(h.c->connect_to_server(address, 5900));
        QCOMPARE(h.c->get_effective_encoding_prefs().jpeg_quality, -1);
    }
}

QTEST_MAIN(TstRfbAutoJpeg)
#include "tst_rfb_auto_jpeg.moc"
