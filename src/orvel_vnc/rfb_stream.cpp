#include "rfb_stream.h"

namespace orvel_vnc {
RfbStream::~RfbStream() = default;
} // namespace orvel_vnc
