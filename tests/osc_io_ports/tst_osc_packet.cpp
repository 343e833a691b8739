#include "osc_bytes.h"
#include "osc_io_ports/osc_packet.h"

#include <QTest>
#include <cstring>

using namespace osc_test;
using osc_io_ports::decode_packet;
using osc_io_ports::encode_message;
using osc_io_ports::OscMessage;

class TestOscPacket : public QObject {
    Q_OBJECT
  private slots:
    void decodes_messages_data();
    void decodes_messages();
    void unpacks_bundles_in_order();
    void drops_malformed_packets_data();
    void drops_malformed_packets();
    void encodes_round_trip_data();
    void encodes_round_trip();
    void refuses_what_cannot_be_sent();
};

void TestOscPacket::decodes_messages_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("types");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("float") << float_message("/1/fader1", 0.25f) << QStringLiteral("f")
                           << QVariant(0.25);
    QTest::newRow("int") << osc_string("/a") + osc_string(",i") + be32(quint32(-7))
                         << QStringLiteral("i") << QVariant(-7);
    QTest::newRow("string") << osc_string("/a") + osc_string(",s") + osc_string("hello")
                            << QStringLiteral("s") << QVariant(QStringLiteral("hello"));
    QTest::newRow("true") << osc_string("/a") + osc_string(",T") << QStringLiteral("T")
                          << QVariant(true);
    QTest::newRow("false") << osc_string("/a") + osc_string(",F") << QStringLiteral("F")
                           << QVariant(false);
    QTest::newRow("no arguments") << osc_string("/go") + osc_string(",") << QString() << QVariant();
    QTest::newRow("several: a list")
        << osc_string("/xy") + osc_string(",ifs") + be32(3) + be32(0x3f000000) + osc_string("z")
        << QStringLiteral("ifs") << QVariant(QVariantList{3, 0.5, QStringLiteral("z")});
}

void TestOscPacket::decodes_messages() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, types);
    QFETCH(QVariant, value);
    QList<OscMessage> out;
    QVERIFY(decode_packet(bytes.constData(), bytes.size(), &out));
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].types, types);
    QCOMPARE(out[0].value, value);
}

void TestOscPacket::unpacks_bundles_in_order() {
    const QByteArray inner = bundle({float_message("/b", 2), float_message("/c", 3)});
    const QByteArray packet = bundle({float_message("/a", 1), inner, float_message("/d", 4)});
    QList<OscMessage> out;
    QVERIFY(decode_packet(packet.constData(), packet.size(), &out));
    QStringList order;
    for (const OscMessage& m : out)
        order << m.address + QLatin1Char('=') + m.value.toString();
    QCOMPARE(order, (QStringList{u"/a=1"_qs, u"/b=2"_qs, u"/c=3"_qs, u"/d=4"_qs}));
}

void TestOscPacket::drops_malformed_packets_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = float_message("/a", 1);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a message") << osc_string("hello");
    QTest::newRow("argument cut short") << good.left(good.size() - 2);
    QTest::newRow("size not a multiple of 4") << good + "x";
    QTest::newRow("address not ended") << QByteArray("/abc");
    QTest::newRow("types without comma") << osc_string("/a") + osc_string("f") + be32(0);
    QTest::newRow("unknown type") << osc_string("/a") + osc_string(",Q") + be32(0);
    QTest::newRow("string not ended") << osc_string("/a") + osc_string(",s") + QByteArray("abcd");
    QTest::newRow("bundle element too long")
        << osc_string("#bundle") + be32(0) + be32(1) + be32(64) + good;
    QTest::newRow("bundle element of size 0")
        << osc_string("#bundle") + be32(0) + be32(1) + be32(0);
    QTest::newRow("bundle cut inside a size field")
        << osc_string("#bundle") + be32(0) + be32(1) + QByteArray(2, '\0');
    QTest::newRow("bundle without time tag") << osc_string("#bundle") + be32(0);
    QTest::newRow("one bad element spoils the bundle") << bundle({good, good.left(8), good});
    QByteArray deep = good;
    for (int i = 0; i <= osc_io_ports::MAX_BUNDLE_DEPTH; ++i)
        deep = bundle({deep});
    QTest::newRow("bundles nested too deep") << deep;
}

void TestOscPacket::drops_malformed_packets() {
    QFETCH(QByteArray, bytes);
    QList<OscMessage> out{OscMessage{u"/stale"_qs, {}, {}}};
    QVERIFY(!decode_packet(bytes.constData(), bytes.size(), &out));
    QVERIFY(out.isEmpty());
}

void TestOscPacket::encodes_round_trip_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("types");
    QTest::addColumn<QVariant>("decoded");
    QTest::newRow("double as float") << QVariant(0.25) << QStringLiteral("f") << QVariant(0.25);
    QTest::newRow("int") << QVariant(42) << QStringLiteral("i") << QVariant(42);
    QTest::newRow("long long within 32 bits")
        << QVariant(qlonglong(-5)) << QStringLiteral("i") << QVariant(-5);
    QTest::newRow("long long beyond")
        << QVariant(qlonglong(1) << 40) << QStringLiteral("h") << QVariant(qlonglong(1) << 40);
    QTest::newRow("bool") << QVariant(true) << QStringLiteral("T") << QVariant(true);
    QTest::newRow("text") << QVariant(QStringLiteral("Kanal \u00e4")) << QStringLiteral("s")
                          << QVariant(QStringLiteral("Kanal \u00e4"));
    QTest::newRow("null") << QVariant() << QString() << QVariant();
    QTest::newRow("list") << QVariant(QVariantList{1, 0.5, false}) << QStringLiteral("ifF")
                          << QVariant(QVariantList{1, 0.5, false});
    QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02\x03", 3)) << QStringLiteral("b")
                           << QVariant(QByteArray("\x01\x02\x03", 3));
}

void TestOscPacket::encodes_round_trip() {
    QFETCH(QVariant, value);
    QFETCH(QString, types);
    QFETCH(QVariant, decoded);
    const QByteArray bytes = encode_message(u"/mix/ch1"_qs, value);
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(bytes.size() % 4, 0);
    QList<OscMessage> out;
    QVERIFY(decode_packet(bytes.constData(), bytes.size(), &out));
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].address, u"/mix/ch1"_qs);
    QCOMPARE(out[0].types, types);
    QCOMPARE(out[0].value, decoded);
}

void TestOscPacket::refuses_what_cannot_be_sent() {
    QVERIFY(encode_message(u"no/slash"_qs, 1).isEmpty());
    QVERIFY(encode_message(u"/with space"_qs, 1).isEmpty());
    QVERIFY(encode_message(u"/pattern/*"_qs, 1).isEmpty());
    QVERIFY(encode_message(u"/a"_qs, QVariantMap{{u"k"_qs, 1}}).isEmpty());
    // The exact bytes of a float message.
    QCOMPARE(encode_message(u"/a"_qs, 1.0), float_message("/a", 1.0f));
}

QTEST_GUILESS_MAIN(TestOscPacket)
#include "tst_osc_packet.moc"
