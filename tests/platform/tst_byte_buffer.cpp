#include "platform/byte_buffer.h"
#include "platform/byte_cursor.h"

#include <QtTest>

#include <cstring>

using platform::ByteBuffer;
using platform::ByteCursor;

class TstByteBuffer : public QObject {
    Q_OBJECT
private slots:
    void cursor_reads_and_restores();
    void cursor_never_reads_past_the_end();
    void footprint_bounded_by_live_plus_room_data();
    void footprint_bounded_by_live_plus_room();
    void growth_limit();
};

// A message read in parts: the restore point takes the cursor back to its start
// when the rest is not there yet, and nothing was consumed.
void TstByteBuffer::cursor_reads_and_restores() {
    const char bytes[] = "\x01\x02\x03\x04\x05\x06\x07\x08\xff\xff\xff\xfe" "abc";
    ByteCursor c(bytes, 15);
    QCOMPARE(c.u8(), quint8(1));
    const ByteCursor::Mark m = c.mark();
    QCOMPARE(c.u16(), quint16(0x0203));
    QCOMPARE(c.u32(), quint32(0x04050607));
    QCOMPARE(c.pos(), 7);
    c.restore(m);
    QCOMPARE(c.pos(), 1);
    QCOMPARE(c.u16(), quint16(0x0203));
    c.skip(5);
    QCOMPARE(c.s32(), -2);
    QVERIFY(c.has(3));
    QVERIFY(!c.has(4));
    QCOMPARE(QByteArray(c.bytes(3), 3), QByteArray("abc"));
    QCOMPARE(c.remaining(), 0);
    QVERIFY(!c.short_read());
}

void TstByteBuffer::cursor_never_reads_past_the_end() {
    const char bytes[] = {1, 2, 3};
    ByteCursor c(bytes, 3);
    const ByteCursor::Mark m = c.mark();
    QCOMPARE(c.u32(), quint32(0)); // only 3 there
    QVERIFY(c.short_read());
    QCOMPARE(c.u8(), quint8(0));
    QVERIFY(c.bytes(1) == nullptr);
    QVERIFY(!c.has(-1));
    c.restore(m);
    QVERIFY(!c.short_read());
    QCOMPARE(c.u16(), quint16(0x0102));
    ByteBuffer b;
    b.append("xyz", 3);
    ByteCursor over(b);
    QCOMPARE(over.remaining(), 3);
    QCOMPARE(over.u8(), quint8('x'));
}

// Streams of appends and consumptions of many shapes: the allocation never
// holds more than the live bytes plus the room asked for (a dead front is
// dropped before it grows), and the bytes stay in order.
void TstByteBuffer::footprint_bounded_by_live_plus_room_data() {
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("keep"); // bytes left live after each round
    QTest::newRow("front consumed to one byte") << 1000 << 1;
    QTest::newRow("half kept") << 1000 << 500;
    QTest::newRow("three quarters kept") << 1000 << 3000;
    QTest::newRow("all but one kept") << 1000 << 3999;
    QTest::newRow("odd sizes") << 777 << 333;
}

void TstByteBuffer::footprint_bounded_by_live_plus_room() {
    QFETCH(int, chunk);
    QFETCH(int, keep);
    const int64_t cap = 4 * chunk;
    ByteBuffer b;
    b.set_growth_limit(cap);
    QByteArray model; // what the buffer must hold
    int next = 0;
    for (int round = 0; round < 200; ++round) {
        // Fill up to the cap, as a receive loop bounded by it does.
        const int64_t room = cap - b.size();
        char* p = b.reserve_back(room);
        for (int64_t i = 0; i < room; ++i)
            p[i] = char(next++ % 251);
        b.commit(room);
        for (int64_t i = 0; i < room; ++i)
            model.append(char((next - room + i) % 251));
        QVERIFY2(b.footprint() <= cap, qPrintable(QString::number(b.footprint())));
        const int64_t drop = b.size() - keep;
        b.consume(drop);
        model.remove(0, drop);
        QCOMPARE(b.size(), int64_t(keep));
        QVERIFY(std::memcmp(b.data(), model.constData(), size_t(keep)) == 0);
    }
}

void TstByteBuffer::growth_limit() {
    ByteBuffer b;
    b.set_growth_limit(1000);
    b.reserve_back(600);
    b.commit(600);
    b.reserve_back(300);
    b.commit(300);
    QVERIFY(b.footprint() <= 1000);
    // A single larger request still gets what it needs, and no more.
    b.reserve_back(5000);
    b.commit(0);
    QCOMPARE(b.footprint(), 5900);
    b.release();
    QCOMPARE(b.footprint(), 0);
    QVERIFY(b.empty());
}

QTEST_MAIN(TstByteBuffer)
#include "tst_byte_buffer.moc"
