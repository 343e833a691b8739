#pragma once

#include "rfb_limits.h"
#include "rfb_pixel_format.h"
#include "rfb_progress.h"
#include "rfb_writer.h"

namespace orvel_vnc {

// The client side of the RFB handshake (3.3, 3.7, 3.8): the protocol version,
// the security types (None, VNC Authentication) and their result, ServerInit.
// Each step handles one server message from the front of the receive buffer;
// once ServerInit is handled the state is ServerMessages and the desktop's size
// is known. A new security type goes here.
class RfbHandshake {
  public:
    static constexpr int PROTOCOL_3_3 = 0, PROTOCOL_3_7 = 1, PROTOCOL_3_8 = 2;
    static constexpr uint8_t SECURITY_INVALID = 0, SECURITY_NONE = 1, SECURITY_VNC_AUTH = 2;

    RfbHandshake(RfbProgress& progress, RfbWriter& writer, const RfbLimits& limits)
        : mProgress(progress), mRecv(progress.recv()), mWriter(writer), mLimits(limits) {}

    // The states the handshake steps through (the password wait included).
    static bool handles(RfbState s) {
        return s >= RfbState::ProtocolVersion && s <= RfbState::ServerInit;
    }
    // Forgets the last connection.
    void reset() { mProtocol = -1; }
    int protocol_version() const { return mProtocol; }
    // Of ServerInit.
    int desktop_width() const { return mWidth; }
    int desktop_height() const { return mHeight; }
    const RfbPixelFormat& server_format() const { return mServerFormat; }

    RfbStep step();

  private:
    RfbStep protocol_version();
    RfbStep security();
    RfbStep vnc_auth_challenge();
    RfbStep security_result();
    RfbStep server_init();
    // Security type VNC Authentication chosen: the challenge, or the password first.
    void vnc_auth_chosen();
    void debug(const std::string& text) { mProgress.handler().debug(text); }

    RfbProgress& mProgress;
    platform::ByteBuffer& mRecv;
    RfbWriter& mWriter;
    const RfbLimits& mLimits;
    int mProtocol = -1;
    int mWidth = 0, mHeight = 0;
    RfbPixelFormat mServerFormat;
};

} // namespace orvel_vnc
