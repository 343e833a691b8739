#include "rfb_byte_buffer.h"

#include <algorithm>
#include <cstring>

namespace orvel_vnc {

void ByteBuffer::compact() {
    if (mOffset == 0)
        return;
    const qint64 live = size();
    if (live > 0)
        std::memmove(mData.data(), mData.constData() + mOffset, size_t(live));
    mData.resize(live);
    mOffset = 0;
}

void ByteBuffer::append(const char* src, qint64 n) {
    if (n <= 0)
        return;
    std::memcpy(reserve_back(n), src, size_t(n));
    commit(n);
}

char* ByteBuffer::reserve_back(qint64 n) {
    if (mOffset > 0 && mOffset >= size())
        compact();
    const qint64 used = mData.size();
    mData.resize(used + n);
    mReserved = n;
    return mData.data() + used;
}

void ByteBuffer::commit(qint64 n) {
    n = std::clamp<qint64>(n, 0, mReserved);
    mData.resize(mData.size() - (mReserved - n));
    mReserved = 0;
}

void ByteBuffer::consume(qint64 n) {
    n = std::clamp<qint64>(n, 0, size());
    mOffset += n;
    if (mOffset == mData.size()) {
        // Keep the allocation: the next append reuses it.
        mData.resize(0);
        mOffset = 0;
    }
}

void ByteBuffer::clear() {
    mData.clear();
    mOffset = 0;
    mReserved = 0;
}

QByteArray ByteBuffer::take(qint64 n) {
    n = std::clamp<qint64>(n, 0, size());
    QByteArray out(data(), n);
    consume(n);
    return out;
}

} // namespace orvel_vnc
