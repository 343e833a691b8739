#pragma once

#include <QByteArray>

namespace orvel_vnc {

// A byte queue that consumes from the front in O(1): a read offset into one
// array, compacted only when the dead front outweighs the live bytes.
class ByteBuffer {
public:
    qint64 size() const { return mData.size() - mOffset; }
    bool empty() const { return size() == 0; }
    const char* data() const { return mData.constData() + mOffset; }
    quint8 at(qint64 i) const { return quint8(mData.constData()[mOffset + i]); }
    quint16 u16(qint64 i) const { return quint16(at(i) << 8 | at(i + 1)); }
    quint32 u32(qint64 i) const {
        return quint32(at(i)) << 24 | quint32(at(i + 1)) << 16 | quint32(at(i + 2)) << 8 | at(i + 3);
    }
    // The whole array and the offset of the front, for readers that take both.
    const QByteArray& raw() const { return mData; }
    qint64 front_offset() const { return mOffset; }

    void append(const char* src, qint64 n);
    void append(const QByteArray& b) { append(b.constData(), b.size()); }
    // Room for n more bytes at the back: returns where to write them; commit()
    // then says how many were written.
    char* reserve_back(qint64 n);
    void commit(qint64 n);
    void consume(qint64 n);
    void clear();
    QByteArray take(qint64 n); // copies and consumes the first n bytes

private:
    void compact();

    QByteArray mData;
    qint64 mOffset = 0;
    qint64 mReserved = 0;
};

} // namespace orvel_vnc
