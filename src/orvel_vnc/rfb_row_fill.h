#pragma once

#include "platform/byte_buffer.h"
#include "rfb_handler.h"
#include "rfb_source.h"

#include <cstdint>

namespace orvel_vnc {

// The packed pixel bytes of one rectangle (rows top to bottom) written into its
// rows in memory as they arrive, split anywhere, even inside a pixel. Bytes that
// are already buffered are copied from the buffer; the rest is read from the
// source straight into the rows, one scattered read for many rows.
class RowFill {
public:
    static constexpr int MAX_SPANS = 512;

    void begin(PixelRows rows, int64_t row_bytes, int64_t row_count);
    void end() { mActive = false; }
    bool active() const { return mActive; }
    bool complete() const { return mDone == mTotal; }
    int64_t remaining() const { return mTotal - mDone; }

    // Takes what belongs to the rectangle from the front of buf.
    void from_buffer(platform::ByteBuffer& buf);
    // Reads from src into the rows; with the last row, up to `ahead` following
    // bytes go to the back of buf (which must be empty). The count of the
    // rectangle's bytes read is returned.
    int64_t from_source(RfbSource& src, platform::ByteBuffer& buf, int64_t ahead);

private:
    uint8_t* at(int64_t byte) const;

    PixelRows mRows;
    int64_t mRowBytes = 0;
    int64_t mTotal = 0;
    int64_t mDone = 0;
    bool mActive = false;
};

} // namespace orvel_vnc
