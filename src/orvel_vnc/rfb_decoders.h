#pragma once

#include "rfb_decoder.h"

#include <memory>
#include <utility>
#include <vector>

namespace orvel_vnc {

// One decoder of each encoding the client reads, found by encoding number.
class DecoderTable {
  public:
    DecoderTable();
    ~DecoderTable();
    DecoderTable(const DecoderTable&) = delete;
    DecoderTable& operator=(const DecoderTable&) = delete;

    // Null for an encoding without a decoder.
    Decoder* find(int32_t encoding) const {
        for (const auto& [number, decoder] : mDecoders)
            if (number == encoding)
                return decoder.get();
        return nullptr;
    }
    // Every decoder's reset().
    void reset();

  private:
    std::vector<std::pair<int32_t, std::unique_ptr<Decoder>>> mDecoders;
};

} // namespace orvel_vnc
