#include "rfb_stream.h"

namespace orvel_vnc {

RfbStream::~RfbStream() = default;

int64_t RfbStream::read_spans(const ByteSpan* spans, int count) {
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 n = read(spans[i].data, spans[i].size);
        if (n < 0)
            return total > 0 ? total : -1;
        total += n;
        if (n < spans[i].size)
            break;
    }
    return total;
}

} // namespace orvel_vnc
