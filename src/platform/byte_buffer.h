#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A byte queue that consumes from the front in O(1): a read offset into one
// allocation. Before the allocation grows, the dead front is dropped, so it holds
// at most the live bytes plus the room last asked for: a caller that bounds
// those bounds the memory.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    int64_t size() const { return mEnd - mBegin; }
    bool empty() const { return mEnd == mBegin; }
    const char* data() const { return mData.get() + mBegin; }
    uint8_t at(int64_t i) const { return uint8_t(mData[size_t(mBegin + i)]); }
    uint16_t u16(int64_t i) const { return uint16_t(at(i) << 8 | at(i + 1)); }
    uint32_t u32(int64_t i) const {
        return uint32_t(at(i)) << 24 | uint32_t(at(i + 1)) << 16 | uint32_t(at(i + 2)) << 8 |
               at(i + 3);
    }
    // Bytes allocated, live or not.
    int64_t footprint() const { return mCapacity; }
    // Growth stops at this size unless a single request needs more.
    void set_growth_limit(int64_t bytes) { mGrowthLimit = bytes; }

    void append(const char* src, int64_t n);
    // Room for n more bytes at the back: returns where to write them; commit()
    // then says how many were written.
    char* reserve_back(int64_t n);
    void commit(int64_t n);
    void consume(int64_t n);
    // Empties the queue; the allocation is kept for reuse.
    void clear();
    // Empties the queue and frees the allocation.
    void release();
    std::string take(int64_t n); // copies and consumes the first n bytes

private:
    void compact();

    std::unique_ptr<char[]> mData;
    int64_t mCapacity = 0;
    int64_t mBegin = 0;
    int64_t mEnd = 0;
    int64_t mReserved = 0;
    int64_t mGrowthLimit = INT64_MAX;
};

} // namespace platform
