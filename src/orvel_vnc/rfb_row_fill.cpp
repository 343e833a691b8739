#include "rfb_row_fill.h"

#include <algorithm>
#include <cstring>

namespace orvel_vnc {

void RowFill::begin(PixelRows rows, int64_t row_bytes, int64_t row_count) {
    mRows = rows;
    mRowBytes = row_bytes;
    mTotal = row_bytes * row_count;
    mDone = 0;
    mActive = true;
}

uint8_t* RowFill::at(int64_t byte) const {
    return mRows.first + (byte / mRowBytes) * mRows.stride + byte % mRowBytes;
}

void RowFill::from_buffer(platform::ByteBuffer& buf) {
    const int64_t n = std::min(buf.size(), remaining());
    const char* src = buf.data();
    int64_t taken = 0;
    while (taken < n) {
        const int64_t col = mDone % mRowBytes;
        const int64_t k = std::min(n - taken, mRowBytes - col);
        std::memcpy(at(mDone), src + taken, size_t(k));
        taken += k;
        mDone += k;
    }
    buf.consume(taken);
}

int64_t RowFill::from_source(RfbSource& src, platform::ByteBuffer& buf, int64_t ahead) {
    if (complete())
        return 0;
    ByteSpan spans[MAX_SPANS + 1];
    int n = 0;
    int64_t end = mDone;
    if (mRows.stride == mRowBytes) {
        // Rows that follow each other in memory are one run.
        spans[n++] = {reinterpret_cast<char*>(at(end)), mTotal - end};
        end = mTotal;
    } else {
        while (n < MAX_SPANS && end < mTotal) {
            const int64_t len = mRowBytes - end % mRowBytes;
            spans[n++] = {reinterpret_cast<char*>(at(end)), len};
            end += len;
        }
    }
    const int64_t wanted = end - mDone;
    char* tail = nullptr;
    if (end == mTotal && ahead > 0) {
        tail = buf.reserve_back(ahead);
        spans[n++] = {tail, ahead};
    }
    const int64_t got = std::max<int64_t>(src.read_spans(spans, n), 0);
    const int64_t mine = std::min(got, wanted);
    mDone += mine;
    if (tail)
        buf.commit(got - mine);
    return mine;
}

} // namespace orvel_vnc
