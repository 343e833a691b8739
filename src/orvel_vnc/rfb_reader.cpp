#include "rfb_reader.h"

#include "platform/byte_cursor.h"
#include "rfb_encodings.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace orvel_vnc {

namespace {
constexpr uint8_t MSG_FB_UPDATE = 0, MSG_SET_COLOUR_MAP_ENTRIES = 1, MSG_BELL = 2;
constexpr uint8_t MSG_SERVER_CUT_TEXT = 3;
constexpr int64_t RECT_HEADER = 12;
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
    mProgress.forget();
    mHandshake.reset();
    mNumRects = 0;
    mUpdateSeen = false;
    mUpdate = {mUpdate.width, mUpdate.height}; // the size stays until the next ServerInit
    mFormat = {};
    mDecoder = nullptr;
    mRectCounts.clear();
    mDecoders.reset();
    mClipboard.reset();
}

bool RfbReader::fill(RfbSource* src, int64_t need) {
    if (!src)
        return false;
    int64_t want;
    if (RfbHandshake::handles(state()))
        want = src->available(); // no pixel data comes in the handshake
    else if (state() == State::ServerMessages)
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
        if (r != Step::Wait || !fill(src, mProgress.need()))
            return r;
    }
}

RfbReader::Step RfbReader::try_step(RfbSource* src) {
    const State s = state();
    if (RfbHandshake::handles(s)) {
        const Step r = mHandshake.step();
        if (r == Step::Done && state() == State::ServerMessages)
            session_begins();
        return r;
    }
    switch (s) {
    case State::ServerMessages:
        return server_message(src);
    case State::FramebufferRect:
        return rectangles(src);
    default: // not connected, or failed
        return Step::Wait;
    }
}

void RfbReader::session_begins() {
    mUpdate.width = mHandshake.desktop_width();
    mUpdate.height = mHandshake.desktop_height();
    mHandler.established();
    send_encodings();
    // Every update from here on comes in the client's format, whatever the
    // server's own (ServerInit) is.
    const auto* client = reinterpret_cast<const char*>(RfbWriter::CLIENT_PIXEL_FORMAT);
    mWriter.set_pixel_format(RfbWriter::CLIENT_PIXEL_FORMAT);
    mFormat = RfbPixelFormat::from_bytes(client);
    mUpdate.compact_bytes = mFormat.compact_bytes();
    if (!(mHandshake.server_format() == mFormat))
        mHandler.debug("Pixel format asked for: 32 bpp, depth " +
                       std::to_string(mFormat.get_depth()) + ", compact pixels of " +
                       std::to_string(mUpdate.compact_bytes) + " bytes");
    mWriter.fb_update_request(false, 0, 0, mUpdate.width, mUpdate.height);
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
        mHandler.bell();
        return Step::Done;
    case MSG_SERVER_CUT_TEXT: {
        if (mRecv.size() < 8)
            return wait(8);
        if (const auto length = int32_t(mRecv.u32(4)); length < 0)
            return extended_cut_text(-int64_t(length));
        Step r;
        const int64_t len =
            mProgress.counted_text(4, mLimits.max_cut_text, "Server cut text too long", r);
        if (len < 0)
            return r;
        mHandler.cut_text(std::string_view(mRecv.data() + 8, size_t(len)), false);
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
        mHandler.cut_text(*r.text, true);
    mRecv.consume(8 + length);
    return Step::Done;
}

RfbReader::Step RfbReader::rectangles(RfbSource* src) {
    while (mNumRects > 0) {
        // With the last bytes of a rectangle, the next rectangle's header is read
        // in the same call.
        RectContext ctx{mRecv, src, mHandler, mLimits, mUpdate, mNumRects > 1 ? RECT_HEADER : 0,
                        {}};
        Decode d;
        if (!mDecoder) {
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
            mDecoder = mDecoders.find(mHeader.encoding);
            if (!mDecoder)
                return fail();
            d = mDecoder->begin(mHeader, ctx);
        } else {
            d = mDecoder->resume(ctx);
        }
        if (d == Decode::Failed)
            return ctx.error.empty() ? fail() : fail(ctx.error);
        if (d == Decode::Wait)
            return wait(0); // the decoder has read all there was
        mDecoder = nullptr;
        if (std::exchange(mUpdate.last_rect, false))
            mNumRects = 1; // this one ends the update
        --mNumRects;
    }
    finish_update();
    return Step::Done;
}

void RfbReader::finish_update() {
    if (std::exchange(mUpdate.desktop_dirty, false))
        mHandler.desktop_changed();
    if (std::exchange(mUpdate.cursor_dirty, false))
        mHandler.cursor_changed();
    set_state(State::ServerMessages);
    mWriter.fb_update_request(!std::exchange(mUpdate.resized, false), 0, 0, mUpdate.width,
                              mUpdate.height);
}

} // namespace orvel_vnc
