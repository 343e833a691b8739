#pragma once

#include <cstdint>

namespace orvel_vnc {

// One destination of a scattered read.
struct ByteSpan {
    char* data;
    int64_t size;
};

// Where the protocol core takes bytes from: the stream under a connection.
// Never blocks.
class RfbSource {
public:
    virtual ~RfbSource() = default;
    // Bytes that can be read now without waiting (a lower bound).
    virtual int64_t available() = 0;
    // Fills the spans in order with what has arrived: the count read, 0 when
    // nothing is there now, -1 when the read fails.
    virtual int64_t read_spans(const ByteSpan* spans, int count) = 0;
};

} // namespace orvel_vnc
