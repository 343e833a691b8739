#pragma once

#include "platform/byte_buffer.h"
#include "rfb_handler.h"
#include "rfb_source.h"

#include <cstdint>
#include <string>

namespace orvel_vnc {

constexpr int RFB_BYTES_PER_PIXEL = 4;

struct RectHeader {
    int x = 0, y = 0, width = 0, height = 0;
    int32_t encoding = 0;
};

enum class Decode { Wait, Done, Failed };

// What a rectangle decoder works with: the receive buffer (its front is the
// rectangle's next byte), the source behind it (none when only buffered bytes
// count), the handler, and how many bytes may be read past the rectangle.
struct RectContext {
    platform::ByteBuffer& buf;
    RfbSource* src;
    RfbHandler& handler;
    int64_t ahead;
    std::string error; // set with Decode::Failed when the failure has a text

    // True once n bytes are buffered; reads exactly the missing ones otherwise.
    bool buffered(int64_t n);
};

} // namespace orvel_vnc
