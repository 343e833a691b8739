#include "rfb_reader.h"

#include "platform/byte_cursor.h"
#include "rfb_encodings.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace orvel_vnc {

namespace {
constexpr uint8_t SECURITY_INVALID = 0, SECURITY_NONE = 1, SECURITY_VNC_AUTH = 2;
constexpr uint8_t MSG_FB_UPDATE = 0, MSG_SET_COLOUR_MAP_ENTRIES = 1, MSG_BELL = 2;
constexpr uint8_t MSG_SERVER_CUT_TEXT = 3;
constexpr int64_t RECT_HEADER = 12;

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

bool is_handshake(RfbReader::State s) {
    return s >= RfbReader::State::ProtocolVersion && s <= RfbReader::State::ServerInit;
}
} // namespace

std::vector<int32_t> RfbReader::default_encodings() {
    const QList<int32_t> list = encoding_list({});
    return {list.begin(), list.end()};
}

void RfbReader::send_encodings() {
    std::vector<int32_t> list = mEncodings;
    if (std::find(list.begin(), list.end(), ExtendedClipboard::PSEUDO_ENCODING) == list.end())
        list.push_back(ExtendedClipboard::PSEUDO_ENCODING);
    mWriter.set_encodings(list);
}

RfbReader::RfbReader(RfbHandler& handler, platform::ByteBuffer& recv, platform::ByteBuffer& send)
    : mHandler(handler), mRecv(recv), mWriter(send) {}

void RfbReader::reset() {
    mProtocol = -1;
    mNeed = 1;
    mNumRects = 0;
    mUpdateSeen = false;
    mDesktopDirty = mCursorDirty = false;
    mResized = false;
    mRect = Rect::None;
    mRectCounts.clear();
    mZrle.reset();
    mTight.reset();
    mClipboard.reset();
}

void RfbReader::set_state(State s) {
    mState = s;
    mNeed = 1;
    mHandler.report(RfbHandler::Event::State, int(s));
}

RfbReader::Step RfbReader::fail(int kind) {
    mState = State::Error;
    mHandler.report(RfbHandler::Event::Failed, kind, {}, false);
    return Step::Failed;
}

RfbReader::Step RfbReader::fail(std::string_view text, int kind) {
    mState = State::Error;
    mHandler.report(RfbHandler::Event::Failed, kind, text, true);
    return Step::Failed;
}

bool RfbReader::fill(RfbSource* src, int64_t need) {
    if (!src)
        return false;
    int64_t want;
    if (is_handshake(mState) || mState == State::WaitingForPassword)
        want = src->available(); // no pixel data comes in the handshake
    else if (mState == State::ServerMessages)
        want = std::max(need, MESSAGE_READ_AHEAD) - mRecv.size();
    else
        want = need - mRecv.size();
    want = std::min(want, mLimits.max_receive_buffer - mRecv.size());
    if (want <= 0)
        return false;
    char* p = mRecv.reserve_back(want);
    const ByteSpan span{p, want};
    const int64_t got = std::max<int64_t>(src->read_spans(&span, 1), 0);
    mRecv.commit(got);
    return got > 0;
}

RfbReader::Step RfbReader::step(RfbSource* src) {
    for (;;) {
        const Step r = try_step(src);
        if (r != Step::Wait || !fill(src, mNeed))
            return r;
    }
}

RfbReader::Step RfbReader::try_step(RfbSource* src) {
    switch (mState) {
    case State::ProtocolVersion:
        return protocol_version();
    case State::SecurityMsg:
        return security();
    case State::VncAuthChallenge:
        return vnc_auth_challenge();
    case State::SecurityResult:
        return security_result();
    case State::ServerInit:
        return server_init();
    case State::ServerMessages:
        return server_message(src);
    case State::FramebufferRect:
        return rectangles(src);
    case State::WaitingForPassword:
        return wait(INT64_MAX); // bytes wait in the buffer, up to its cap
    case State::Error:
    case State::ReadyToConnect:
    case State::Connecting:
        return Step::Wait;
    }
    return Step::Wait;
}

int64_t RfbReader::counted_text(int64_t offset, int64_t cap, std::string_view too_long,
                                Step& result) {
    result = Step::Wait;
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

RfbReader::Step RfbReader::protocol_version() {
    if (mRecv.size() < 12)
        return wait(12);
    const std::string_view text(mRecv.data(), 12);
    const auto words = split(text, ' ');
    if (words.size() != 2 || words[0] != "RFB")
        return fail(RfbHandler::FAILED_VERSION);
    const auto parts = split(words[1], '.');
    if (parts.size() != 2)
        return fail(RfbHandler::FAILED_VERSION);
    const int64_t major = digits_value(parts[0]);
    const int64_t minor = digits_value(parts[1]);
    if (major != 3 || minor > 8)
        return fail(RfbHandler::FAILED_VERSION);
    mProtocol = minor == 8 ? PROTOCOL_3_8 : minor == 7 ? PROTOCOL_3_7 : PROTOCOL_3_3;
    const int answer = minor >= 7 ? int(minor) : 3;
    mRecv.consume(12);
    debug("Protocol version 3." + std::to_string(answer));
    mWriter.protocol_version(answer);
    set_state(State::SecurityMsg);
    return Step::Done;
}

RfbReader::Step RfbReader::security() {
    constexpr std::string_view reason_too_long = "Security failure reason too long";
    Step r;
    if (mProtocol == PROTOCOL_3_3) {
        if (mRecv.size() < 4)
            return wait(4);
        const uint32_t type = mRecv.u32(0);
        if (type == SECURITY_INVALID) {
            const int64_t len = counted_text(4, mLimits.max_name, reason_too_long, r);
            if (len < 0)
                return r;
            return fail(std::string_view(mRecv.data() + 8, size_t(len)),
                        RfbHandler::FAILED_SERVER_REASON);
        }
        if (type == SECURITY_NONE) {
            mRecv.consume(4);
            mWriter.client_init();
            set_state(State::ServerInit);
            return Step::Done;
        }
        if (type == SECURITY_VNC_AUTH) {
            mRecv.consume(4);
            set_state(mHandler.has_password() ? State::VncAuthChallenge
                                              : State::WaitingForPassword);
            return Step::Done;
        }
        return fail("No supported security type available");
    }

    if (mRecv.size() < 1)
        return wait(1);
    const int64_t n = mRecv.at(0);
    if (n == 0) {
        const int64_t len = counted_text(1, mLimits.max_name, reason_too_long, r);
        if (len < 0)
            return r;
        return fail(std::string_view(mRecv.data() + 5, size_t(len)),
                    RfbHandler::FAILED_SERVER_REASON);
    }
    if (mRecv.size() < 1 + n)
        return wait(1 + n);
    bool none = false, vnc_auth = false;
    for (int64_t i = 1; i <= n; ++i) {
        none |= mRecv.at(i) == SECURITY_NONE;
        vnc_auth |= mRecv.at(i) == SECURITY_VNC_AUTH;
    }
    if (!none && !vnc_auth)
        return fail("No supported security type available");
    mRecv.consume(1 + n);
    mWriter.security_type(none ? SECURITY_NONE : SECURITY_VNC_AUTH);
    if (!none) {
        set_state(mHandler.has_password() ? State::VncAuthChallenge : State::WaitingForPassword);
    } else if (mProtocol == PROTOCOL_3_8) {
        set_state(State::SecurityResult);
    } else {
        mWriter.client_init();
        set_state(State::ServerInit);
    }
    return Step::Done;
}

RfbReader::Step RfbReader::vnc_auth_challenge() {
    if (mRecv.size() < 16)
        return wait(16);
    uint8_t response[16];
    mHandler.auth_response(reinterpret_cast<const uint8_t*>(mRecv.data()), response);
    mRecv.consume(16);
    mWriter.vnc_auth_response(response);
    set_state(State::SecurityResult);
    return Step::Done;
}

RfbReader::Step RfbReader::security_result() {
    if (mRecv.size() < 4)
        return wait(4);
    if (mRecv.u32(0) == 0) {
        mRecv.consume(4);
        mWriter.client_init();
        set_state(State::ServerInit);
        return Step::Done;
    }
    if (mProtocol != PROTOCOL_3_8)
        return fail("Authentication failed", RfbHandler::FAILED_AUTH);
    Step r;
    const int64_t len = counted_text(4, mLimits.max_name, "Security result reason too long", r);
    if (len < 0)
        return r;
    return fail(std::string_view(mRecv.data() + 8, size_t(len)), RfbHandler::FAILED_AUTH_REASON);
}

RfbReader::Step RfbReader::server_init() {
    if (mRecv.size() < 24)
        return wait(24);
    const int width = mRecv.u16(0);
    const int height = mRecv.u16(2);
    // Refused before anything is allocated or waited for.
    if (width > mLimits.max_desktop_side || height > mLimits.max_desktop_side)
        return fail("Desktop size too large: " + std::to_string(width) + "x" +
                    std::to_string(height));
    Step r;
    const int64_t len = counted_text(20, mLimits.max_name, "Desktop name too long", r);
    if (len < 0)
        return r;
    const auto* format = reinterpret_cast<const uint8_t*>(mRecv.data() + 4);
    if (!mHandler.server_init(width, height, format,
                              std::string_view(mRecv.data() + 24, size_t(len))))
        return fail("Failed to allocate the desktop framebuffer");
    debug("Desktop " + std::to_string(width) + "x" + std::to_string(height) +
          ", server pixel format: " + std::to_string(format[0]) + " bpp, depth " +
          std::to_string(format[1]) + ", big-endian " + std::to_string(format[2]) +
          ", true colour " + std::to_string(format[3]));
    mRecv.consume(24 + len);
    mWidth = width;
    mHeight = height;
    set_state(State::ServerMessages);
    mHandler.report(RfbHandler::Event::Established);
    send_encodings();
    mWriter.set_pixel_format(RfbWriter::CLIENT_PIXEL_FORMAT);
    mWriter.fb_update_request(false, 0, 0, width, height);
    return Step::Done;
}

RfbReader::Step RfbReader::server_message(RfbSource* src) {
    if (mRecv.empty())
        return wait(1);
    switch (mRecv.at(0)) {
    case MSG_FB_UPDATE: {
        if (mRecv.size() < 4)
            return wait(4);
        mNumRects = mRecv.u16(2);
        mUpdateSeen = true;
        mRecv.consume(4);
        if (mNumRects == 0) {
            finish_update();
            return Step::Done;
        }
        set_state(State::FramebufferRect);
        return rectangles(src);
    }
    case MSG_SET_COLOUR_MAP_ENTRIES:
        return fail("Colour map currently not implemented");
    case MSG_BELL:
        mRecv.consume(1);
        mHandler.report(RfbHandler::Event::Bell);
        return Step::Done;
    case MSG_SERVER_CUT_TEXT: {
        if (mRecv.size() < 8)
            return wait(8);
        if (const auto length = int32_t(mRecv.u32(4)); length < 0)
            return extended_cut_text(-int64_t(length));
        Step r;
        const int64_t len = counted_text(4, mLimits.max_cut_text, "Server cut text too long", r);
        if (len < 0)
            return r;
        mHandler.report(RfbHandler::Event::CutText, 0,
                        std::string_view(mRecv.data() + 8, size_t(len)));
        mRecv.consume(8 + len);
        return Step::Done;
    }
    default:
        // Unknown message: its length is unknown too, so what is buffered goes.
        mRecv.consume(mRecv.size());
        return Step::Done;
    }
}

RfbReader::Step RfbReader::extended_cut_text(int64_t length) {
    // Refused before anything is waited for: a length near 2 GB never allocates.
    if (length > mLimits.max_cut_text)
        return fail("Extended clipboard message too long");
    if (mRecv.size() < 8 + length)
        return wait(8 + length);
    const ExtendedClipboard::Result r =
        mClipboard.server_message(mRecv.data() + 8, length, mWriter);
    if (!r.ok)
        return fail(r.error);
    if (r.text)
        mHandler.report(RfbHandler::Event::CutText, RfbHandler::CUT_TEXT_UTF8, *r.text);
    mRecv.consume(8 + length);
    return Step::Done;
}

RfbReader::Step RfbReader::rectangles(RfbSource* src) {
    while (mNumRects > 0) {
        // With the last bytes of a rectangle, the next rectangle's header is read
        // in the same call.
        RectContext ctx{mRecv, src, mHandler, mNumRects > 1 ? RECT_HEADER : 0, {}};
        Decode d = Decode::Done;
        switch (mRect) {
        case Rect::None: {
            if (!ctx.buffered(RECT_HEADER))
                return wait(RECT_HEADER);
            platform::ByteCursor c(mRecv);
            mHeader.x = c.u16();
            mHeader.y = c.u16();
            mHeader.width = c.u16();
            mHeader.height = c.u16();
            mHeader.encoding = c.s32();
            mRecv.consume(RECT_HEADER);
            ++mRectCounts[mHeader.encoding];
            switch (mHeader.encoding) {
            case RfbWriter::ENCODING_RAW:
                mRect = Rect::Raw;
                mDesktopDirty = true;
                mHandler.desktop_damaged(mHeader.x, mHeader.y, mHeader.width, mHeader.height);
                d = mRaw.begin(mHeader, mWidth, mHeight, ctx);
                break;
            case RfbWriter::ENCODING_HEXTILE:
                mRect = Rect::Hextile;
                mDesktopDirty = true;
                mHandler.desktop_damaged(mHeader.x, mHeader.y, mHeader.width, mHeader.height);
                d = mHextile.begin(mHeader, mWidth, mHeight, ctx);
                break;
            case RfbWriter::ENCODING_ZRLE:
                mRect = Rect::Zrle;
                mDesktopDirty = true;
                mHandler.desktop_damaged(mHeader.x, mHeader.y, mHeader.width, mHeader.height);
                d = mZrle.begin(mHeader, mWidth, mHeight, mLimits.max_receive_buffer / 2, ctx);
                break;
            case RfbWriter::ENCODING_TIGHT:
                mRect = Rect::Tight;
                mDesktopDirty = true;
                mHandler.desktop_damaged(mHeader.x, mHeader.y, mHeader.width, mHeader.height);
                d = mTight.begin(mHeader, mWidth, mHeight, ctx);
                break;
            case RfbWriter::ENCODING_DESKTOP_SIZE:
            case RfbWriter::ENCODING_EXTENDED_DESKTOP_SIZE:
                mRect = Rect::DesktopSize;
                d = desktop_size(ctx);
                break;
            case RfbWriter::ENCODING_LAST_RECT:
                mNumRects = 1; // this one ends the update
                break;
            case RfbWriter::ENCODING_COPY_RECT:
                mRect = Rect::CopyRect;
                d = mCopyRect.decode(mHeader, mWidth, mHeight, ctx);
                break;
            case RfbWriter::ENCODING_CURSOR:
                mRect = Rect::Cursor;
                d = mCursor.begin(mHeader, mLimits.max_cursor_side, ctx);
                break;
            default:
                return fail();
            }
            break;
        }
        case Rect::Raw:
            d = mRaw.resume(ctx);
            break;
        case Rect::CopyRect:
            d = mCopyRect.decode(mHeader, mWidth, mHeight, ctx);
            break;
        case Rect::Cursor:
            d = mCursor.resume(ctx);
            break;
        case Rect::Hextile:
            d = mHextile.resume(ctx);
            break;
        case Rect::Zrle:
            d = mZrle.resume(ctx);
            break;
        case Rect::Tight:
            d = mTight.resume(ctx);
            break;
        case Rect::DesktopSize:
            d = desktop_size(ctx);
            break;
        }
        if (d == Decode::Failed)
            return ctx.error.empty() ? fail() : fail(ctx.error);
        if (d == Decode::Wait)
            return wait(0); // the decoder has read all there was
        if (mRect == Rect::CopyRect) {
            mDesktopDirty = true;
            mHandler.desktop_damaged(mHeader.x, mHeader.y, mHeader.width, mHeader.height);
        }
        if (mRect == Rect::Cursor)
            mCursorDirty = true;
        mRect = Rect::None;
        --mNumRects;
    }
    finish_update();
    return Step::Done;
}

Decode RfbReader::desktop_size(RectContext& ctx) {
    const bool extended = mHeader.encoding == RfbWriter::ENCODING_EXTENDED_DESKTOP_SIZE;
    const Decode d =
        mDesktopSize.decode(mHeader, extended, mHeader.width == mWidth && mHeader.height == mHeight,
                            mLimits.max_desktop_side, ctx);
    if (d != Decode::Done || (mHeader.width == mWidth && mHeader.height == mHeight))
        return d; // the same size (as servers announce it at first) changes nothing
    mWidth = mHeader.width;
    mHeight = mHeader.height;
    mResized = mDesktopDirty = true;
    mHandler.report(RfbHandler::Event::DesktopResized);
    mHandler.desktop_damaged(0, 0, mWidth, mHeight);
    debug("Desktop resized to " + std::to_string(mWidth) + "x" + std::to_string(mHeight));
    return d;
}

void RfbReader::finish_update() {
    if (mDesktopDirty) {
        mDesktopDirty = false;
        mHandler.report(RfbHandler::Event::DesktopChanged);
    }
    if (mCursorDirty) {
        mCursorDirty = false;
        mHandler.report(RfbHandler::Event::CursorChanged);
    }
    set_state(State::ServerMessages);
    mWriter.fb_update_request(!std::exchange(mResized, false), 0, 0, mWidth, mHeight);
}

} // namespace orvel_vnc
