#include "rfb_decoder.h"

namespace orvel_vnc {

bool RectContext::buffered(int64_t n) {
    const int64_t missing = n - buf.size();
    if (missing > 0 && src) {
        char* p = buf.reserve_back(missing);
        const ByteSpan span{p, missing};
        buf.commit(std::max<int64_t>(src->read_spans(&span, 1), 0));
    }
    return buf.size() >= n;
}

} // namespace orvel_vnc
