#include "rfb_handshake.h"

#include <algorithm>
#include <string>
#include <vector>

namespace orvel_vnc {

namespace {
using S = RfbState;

std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(sep, start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The number formed by the decimal digits of a text (other characters ignored).
int64_t digits_value(std::string_view part) {
    int64_t v = 0;
    for (char c : part)
        if (c >= '0' && c <= '9')
            v = v * 10 + (c - '0');
    return v;
}
} // namespace

RfbStep RfbHandshake::step() {
    switch (mProgress.state()) {
    case S::ProtocolVersion:
        return protocol_version();
    case S::SecurityMsg:
        return security();
    case S::WaitingForPassword:
        return mProgress.wait(INT64_MAX); // bytes wait in the buffer, up to its cap
    case S::VncAuthChallenge:
        return vnc_auth_challenge();
    case S::SecurityResult:
        return security_result();
    case S::ServerInit:
        return server_init();
    default:
        return RfbStep::Wait;
    }
}

RfbStep RfbHandshake::protocol_version() {
    if (mRecv.size() < 12)
        return mProgress.wait(12);
    const std::string_view text(mRecv.data(), 12);
    const auto words = split(text, ' ');
    if (words.size() != 2 || words[0] != "RFB")
        return mProgress.fail(RfbFailure::Version);
    const auto parts = split(words[1], '.');
    if (parts.size() != 2)
        return mProgress.fail(RfbFailure::Version);
    const int64_t major = digits_value(parts[0]);
    const int64_t minor = digits_value(parts[1]);
    if (major != 3 || minor > 8)
        return mProgress.fail(RfbFailure::Version);
    mProtocol = minor == 8 ? PROTOCOL_3_8 : minor == 7 ? PROTOCOL_3_7 : PROTOCOL_3_3;
    const int answer = minor >= 7 ? int(minor) : 3;
    mRecv.consume(12);
    debug("Protocol version 3." + std::to_string(answer));
    mWriter.protocol_version(answer);
    mProgress.enter(S::SecurityMsg);
    return RfbStep::Done;
}

void RfbHandshake::vnc_auth_chosen() {
    mProgress.enter(mProgress.handler().has_password() ? S::VncAuthChallenge
                                                       : S::WaitingForPassword);
}

RfbStep RfbHandshake::security() {
    constexpr std::string_view reason_too_long = "Security failure reason too long";
    RfbStep r;
    if (mProtocol == PROTOCOL_3_3) {
        if (mRecv.size() < 4)
            return mProgress.wait(4);
        const uint32_t type = mRecv.u32(0);
        if (type == SECURITY_INVALID) {
            const int64_t len = mProgress.counted_text(4, mLimits.max_name, reason_too_long, r);
            if (len < 0)
                return r;
            return mProgress.fail(std::string_view(mRecv.data() + 8, size_t(len)),
                                  RfbFailure::ServerReason);
        }
        if (type == SECURITY_NONE) {
            mRecv.consume(4);
            mWriter.client_init();
            mProgress.enter(S::ServerInit);
            return RfbStep::Done;
        }
        if (type == SECURITY_VNC_AUTH) {
            mRecv.consume(4);
            vnc_auth_chosen();
            return RfbStep::Done;
        }
        return mProgress.fail("No supported security type available");
    }

    if (mRecv.size() < 1)
        return mProgress.wait(1);
    const int64_t n = mRecv.at(0);
    if (n == 0) {
        const int64_t len = mProgress.counted_text(1, mLimits.max_name, reason_too_long, r);
        if (len < 0)
            return r;
        return mProgress.fail(std::string_view(mRecv.data() + 5, size_t(len)),
                              RfbFailure::ServerReason);
    }
    if (mRecv.size() < 1 + n)
        return mProgress.wait(1 + n);
    bool none = false, vnc_auth = false;
    for (int64_t i = 1; i <= n; ++i) {
        none |= mRecv.at(i) == SECURITY_NONE;
        vnc_auth |= mRecv.at(i) == SECURITY_VNC_AUTH;
    }
    if (!none && !vnc_auth)
        return mProgress.fail("No supported security type available");
    mRecv.consume(1 + n);
    mWriter.security_type(none ? SECURITY_NONE : SECURITY_VNC_AUTH);
    if (!none) {
        vnc_auth_chosen();
    } else if (mProtocol == PROTOCOL_3_8) {
        mProgress.enter(S::SecurityResult);
    } else {
        mWriter.client_init();
        mProgress.enter(S::ServerInit);
    }
    return RfbStep::Done;
}

RfbStep RfbHandshake::vnc_auth_challenge() {
    if (mRecv.size() < 16)
        return mProgress.wait(16);
    uint8_t response[16];
    mProgress.handler().auth_response(reinterpret_cast<const uint8_t*>(mRecv.data()), response);
    mRecv.consume(16);
    mWriter.vnc_auth_response(response);
    mProgress.enter(S::SecurityResult);
    return RfbStep::Done;
}

RfbStep RfbHandshake::security_result() {
    if (mRecv.size() < 4)
        return mProgress.wait(4);
    if (mRecv.u32(0) == 0) {
        mRecv.consume(4);
        mWriter.client_init();
        mProgress.enter(S::ServerInit);
        return RfbStep::Done;
    }
    if (mProtocol != PROTOCOL_3_8)
        return mProgress.fail("Authentication failed", RfbFailure::Auth);
    RfbStep r;
    const int64_t len =
        mProgress.counted_text(4, mLimits.max_name, "Security result reason too long", r);
    if (len < 0)
        return r;
    return mProgress.fail(std::string_view(mRecv.data() + 8, size_t(len)), RfbFailure::AuthReason);
}

RfbStep RfbHandshake::server_init() {
    if (mRecv.size() < 24)
        return mProgress.wait(24);
    const int width = mRecv.u16(0);
    const int height = mRecv.u16(2);
    // Refused before anything is allocated or waited for.
    if (width > mLimits.max_desktop_side || height > mLimits.max_desktop_side ||
        int64_t(width) * height > mLimits.max_desktop_pixels)
        return mProgress.fail("Desktop size too large: " + std::to_string(width) + "x" +
                              std::to_string(height));
    RfbStep r;
    const int64_t len = mProgress.counted_text(20, mLimits.max_name, "Desktop name too long", r);
    if (len < 0)
        return r;
    const auto* format = reinterpret_cast<const uint8_t*>(mRecv.data() + 4);
    if (!mProgress.handler().server_init(width, height, format,
                                         std::string_view(mRecv.data() + 24, size_t(len))))
        return mProgress.fail("Failed to allocate the desktop framebuffer");
    debug("Desktop " + std::to_string(width) + "x" + std::to_string(height) +
          ", server pixel format: " + std::to_string(format[0]) + " bpp, depth " +
          std::to_string(format[1]) + ", big-endian " + std::to_string(format[2]) +
          ", true colour " + std::to_string(format[3]));
    mServerFormat = RfbPixelFormat::from_bytes(reinterpret_cast<const char*>(format));
    mRecv.consume(24 + len);
    mWidth = width;
    mHeight = height;
    mProgress.enter(S::ServerMessages);
    return RfbStep::Done;
}

} // namespace orvel_vnc
