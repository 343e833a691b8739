#include "byte_buffer.h"

#include <algorithm>
#include <cstring>

namespace platform {

void ByteBuffer::compact() {
    if (mBegin == 0)
        return;
    const int64_t live = size();
    if (live > 0)
        std::memmove(mData.get(), mData.get() + mBegin, size_t(live));
    mBegin = 0;
    mEnd = live;
}

void ByteBuffer::append(const char* src, int64_t n) {
    if (n <= 0)
        return;
    std::memcpy(reserve_back(n), src, size_t(n));
    commit(n);
}

char* ByteBuffer::reserve_back(int64_t n) {
    n = std::max<int64_t>(n, 0);
    // A dead front larger than the live bytes is dropped at once (cheap); any
    // dead front is dropped before the allocation grows.
    if (mBegin > 0 && (mBegin >= size() || mEnd + n > mCapacity))
        compact();
    if (mEnd + n > mCapacity) {
        const int64_t need = mEnd + n;
        int64_t grown = std::max<int64_t>(mCapacity + mCapacity / 2, 256);
        grown = std::max(need, std::min(grown, mGrowthLimit));
        std::unique_ptr<char[]> fresh(new char[size_t(grown)]);
        if (mEnd > 0)
            std::memcpy(fresh.get(), mData.get(), size_t(mEnd));
        mData = std::move(fresh);
        mCapacity = grown;
    }
    mReserved = n;
    return mData.get() + mEnd;
}

void ByteBuffer::commit(int64_t n) {
    mEnd += std::clamp<int64_t>(n, 0, mReserved);
    mReserved = 0;
}

void ByteBuffer::consume(int64_t n) {
    mBegin += std::clamp<int64_t>(n, 0, size());
    if (mBegin == mEnd)
        mBegin = mEnd = 0; // the allocation is reused from its start
}

void ByteBuffer::clear() {
    mBegin = mEnd = mReserved = 0;
}

void ByteBuffer::release() {
    clear();
    mData.reset();
    mCapacity = 0;
}

std::string ByteBuffer::take(int64_t n) {
    n = std::clamp<int64_t>(n, 0, size());
    std::string out(data(), size_t(n));
    consume(n);
    return out;
}

} // namespace platform
