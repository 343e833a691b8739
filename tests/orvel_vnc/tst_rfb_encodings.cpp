#include "orvel_vnc/rfb_decoders.h"
#include "orvel_vnc/rfb_encodings.h"
#include "rfb_harness.h"

using namespace rfb_fake;
using orvel_vnc::EncodingPrefs;
using P = EncodingPrefs::Preferred;
using C = orvel_vnc::Connection;

Q_DECLARE_METATYPE(EncodingPrefs)

namespace {
// Raw, CopyRect, Cursor, ExtendedDesktopSize, DesktopSize, LastRect, QEMU
// extended key events, LED state and QEMU's LED state.
const QList<int32_t> TAIL = {0, 1, -239, -308, -223, -224, -258, -261, -262};

// The list as sent: the extended clipboard's pseudo-encoding goes last.
QByteArray set_encodings_msg(QList<int32_t> list) {
    list << int32_t(0xC0A1E5CE);
    QByteArray b = u8(2) + u8(0) + u16(int(list.size()));
    for (int32_t e : list)
        b += s32(e);
    return b;
}
} // namespace

// The SetEncodings list built from the viewer's preferences, and the
// connection sending it when the preferences change.
class TstRfbEncodings : public QObject {
    Q_OBJECT
  private slots:
    void list_data();
    void list();
    void every_offered_encoding_decodes();
    void sent_at_server_init();
    void resent_when_connected();
};

void TstRfbEncodings::list_data() {
    QTest::addColumn<EncodingPrefs>("prefs");
    QTest::addColumn<QList<int32_t>>("want");
    QTest::newRow("auto") << EncodingPrefs{} << QList<int32_t>{7, 16, 5} + TAIL;
    QTest::newRow("tight") << EncodingPrefs{P::Tight} << QList<int32_t>{7, 16, 5} + TAIL;
    QTest::newRow("zrle") << EncodingPrefs{P::Zrle} << QList<int32_t>{16, 7, 5} + TAIL;
    QTest::newRow("hextile") << EncodingPrefs{P::Hextile} << QList<int32_t>{5, 7, 16} + TAIL;
    QTest::newRow("raw") << EncodingPrefs{P::Raw} << TAIL;
    QTest::newRow("jpeg 0, level 9") << EncodingPrefs{P::Auto, 0, 9}
                                     << QList<int32_t>{7, 16, 5} + TAIL + QList<int32_t>{-247, -32};
    QTest::newRow("jpeg 9, server's level")
        << EncodingPrefs{P::Zrle, 9, -1} << QList<int32_t>{16, 7, 5} + TAIL + QList<int32_t>{-23};
    QTest::newRow("level 0, no jpeg")
        << EncodingPrefs{P::Raw, -1, 0} << TAIL + QList<int32_t>{-256};
    QTest::newRow("out of range counts as unset")
        << EncodingPrefs{P::Tight, 10, 12} << QList<int32_t>{7, 16, 5} + TAIL;
}

void TstRfbEncodings::list() {
    QFETCH(EncodingPrefs, prefs);
    QFETCH(QList<int32_t>, want);
    QCOMPARE(orvel_vnc::encoding_list(prefs), want);
}

// A rectangle encoding offered to the server without a decoder in the table
// would fail the connection at its first rectangle; the compression level and
// JPEG quality are no rectangles.
void TstRfbEncodings::every_offered_encoding_decodes() {
    const orvel_vnc::DecoderTable table;
    for (P p : {P::Auto, P::Tight, P::Zrle, P::Hextile, P::Raw})
        for (int32_t e : orvel_vnc::encoding_list({p, 5, 5})) {
            const bool level_or_quality = (e >= -256 && e <= -247) || (e >= -32 && e <= -23);
            QVERIFY2(level_or_quality || table.find(e), qPrintable(QString::number(e)));
        }
    QVERIFY(!table.find(-32)); // the JPEG quality
    QVERIFY(!table.find(2));   // RRE is not read
}

// Preferences set before connecting make the first SetEncodings.
void TstRfbEncodings::sent_at_server_init() {
    RfbHarness h;
    const EncodingPrefs prefs{P::Hextile, 3, 1};
    h.c->set_encoding_prefs(prefs);
    QCOMPARE(h.c->get_encoding_prefs(), prefs);
    h.open();
    h.feed("RFB 003.008\n");
    h.feed(u8(1) + u8(1));
    h.feed(u32(0));
    h.s->take_written();
    h.feed(server_init(64, 48, "desk"));
    QCOMPARE(h.s->take_written(), set_encodings_msg(orvel_vnc::encoding_list(prefs)) +
                                      set_pixel_format() + fb_request(false, 64, 48));
}

// Once the server messages have begun a change goes out at once; in the
// handshake it waits for ServerInit.
void TstRfbEncodings::resent_when_connected() {
    RfbHarness h;
    h.open();
    h.feed("RFB 003.008\n");
    h.s->take_written();
    h.c->set_encoding_prefs({P::Zrle});
    h.c->send_step();
    QVERIFY(h.s->written.isEmpty());
    h.feed(u8(1) + u8(1));
    h.feed(u32(0));
    h.s->take_written();
    h.feed(server_init(64, 48, "desk"));
    QVERIFY(h.s->take_written().startsWith(set_encodings_msg(orvel_vnc::encoding_list({P::Zrle}))));

    const EncodingPrefs jpeg{P::Tight, 5, 2};
    h.c->set_encoding_prefs(jpeg);
    h.c->send_step();
    QCOMPARE(h.s->take_written(), set_encodings_msg(orvel_vnc::encoding_list(jpeg)));
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
}

QTEST_MAIN(TstRfbEncodings)
#include "tst_rfb_encodings.moc"
