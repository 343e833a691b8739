#pragma once

#include "platform/byte_buffer.h"
#include "rfb_handler.h"
#include "rfb_state.h"

#include <cstdint>
#include <string_view>

namespace orvel_vnc {

// Where the protocol core stands and how many bytes its next step waits for,
// shared by the handshake and the message reader, with the moves both make.
class RfbProgress {
  public:
    RfbProgress(RfbHandler& handler, platform::ByteBuffer& recv)
        : mHandler(handler), mRecv(recv) {}

    RfbHandler& handler() { return mHandler; }
    platform::ByteBuffer& recv() { return mRecv; }
    RfbState state() const { return mState; }
    int64_t need() const { return mNeed; }

    // Sets and reports the state.
    void enter(RfbState s) {
        mState = s;
        mNeed = 1;
        mHandler.state_changed(s);
    }
    // Sets the state without a report (the caller announces it).
    void set_state_quietly(RfbState s) { mState = s; }
    void forget() { mNeed = 1; }
    RfbStep wait(int64_t need) {
        mNeed = need;
        return RfbStep::Wait;
    }
    RfbStep fail(RfbFailure kind = RfbFailure::Own) {
        mState = RfbState::Error;
        mHandler.failed(kind, std::nullopt);
        return RfbStep::Failed;
    }
    RfbStep fail(std::string_view text, RfbFailure kind = RfbFailure::Own) {
        mState = RfbState::Error;
        mHandler.failed(kind, text);
        return RfbStep::Failed;
    }
    // A u32 length at offset, then that many bytes: the length, or -1 to wait
    // (need set), or -2 when it is over cap (then failed).
    int64_t counted_text(int64_t offset, int64_t cap, std::string_view too_long, RfbStep& result) {
        result = RfbStep::Wait;
        if (mRecv.size() < offset + 4) {
            mNeed = offset + 4;
            return -1;
        }
        const int64_t len = mRecv.u32(offset);
        if (len > cap) {
            result = fail(too_long);
            return -2;
        }
        if (mRecv.size() < offset + 4 + len) {
            mNeed = offset + 4 + len;
            return -1;
        }
        return len;
    }

  private:
    RfbHandler& mHandler;
    platform::ByteBuffer& mRecv;
    RfbState mState = RfbState::ReadyToConnect;
    int64_t mNeed = 1;
};

} // namespace orvel_vnc
