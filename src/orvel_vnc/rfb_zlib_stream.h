#pragma once

#include <zlib.h>

namespace orvel_vnc {

// An inflate stream that lives across rectangles: opened on first use, closed
// on a reset or with its owner.
struct ZlibStream {
    z_stream z{};
    bool open = false;

    ZlibStream() = default;
    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;
    ~ZlibStream() { close(); }

    void close() {
        if (open)
            inflateEnd(&z);
        open = false;
    }
    // True when the stream is open (now or already).
    bool start() {
        if (open)
            return true;
        z = z_stream{};
        open = inflateInit(&z) == Z_OK;
        return open;
    }
};

} // namespace orvel_vnc
