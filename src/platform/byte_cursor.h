#pragma once

#include "byte_buffer.h"

#include <cstdint>

namespace platform {

// A reader over bytes that are not consumed until the caller says so: big-endian
// integers and runs of bytes from a position, "are n bytes there?", and restore
// points to go back to when a message turns out incomplete. Reading past the end
// yields zeros and sets short_read() instead of touching memory outside.
class ByteCursor {
public:
    using Mark = int64_t;

    ByteCursor(const char* data, int64_t size) : mData(data), mSize(size) {}
    explicit ByteCursor(const ByteBuffer& b) : ByteCursor(b.data(), b.size()) {}

    bool has(int64_t n) const { return n >= 0 && mSize - mPos >= n; }
    int64_t pos() const { return mPos; }
    int64_t remaining() const { return mSize - mPos; }
    bool short_read() const { return mShort; }

    Mark mark() const { return mPos; }
    void restore(Mark m) {
        mPos = m;
        mShort = false;
    }

    uint8_t u8() { return has(1) ? uint8_t(mData[mPos++]) : fail(1); }
    uint16_t u16() {
        if (!has(2))
            return uint16_t(fail(2));
        const uint16_t v = uint16_t(uint8_t(mData[mPos]) << 8 | uint8_t(mData[mPos + 1]));
        mPos += 2;
        return v;
    }
    uint32_t u32() {
        if (!has(4))
            return fail(4);
        const auto* p = reinterpret_cast<const uint8_t*>(mData + mPos);
        mPos += 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    int32_t s32() { return int32_t(u32()); }
    // The next n bytes in place (null when fewer are there), then past them.
    const char* bytes(int64_t n) {
        if (!has(n)) {
            fail(n);
            return nullptr;
        }
        const char* p = mData + mPos;
        mPos += n;
        return p;
    }
    void skip(int64_t n) { bytes(n); }

private:
    uint8_t fail(int64_t) {
        mShort = true;
        mPos = mSize;
        return 0;
    }

    const char* mData;
    int64_t mSize;
    int64_t mPos = 0;
    bool mShort = false;
};

} // namespace platform
