#include "connection.h"

#include "rfb_messages.h"

namespace orvel_vnc {

namespace {
constexpr qint64 RECT_HEADER = 12;
constexpr qint64 BPP = RFBFramebuffer::BYTES_PER_PIXEL;
const QString NUM_RECTS = QStringLiteral("num_rects");

bool inside(const QSize& area, qint64 x, qint64 y, qint64 w, qint64 h) {
    return x + w <= area.width() && y + h <= area.height();
}
} // namespace

Connection::Step Connection::step_server_message() {
    switch (mRecv.at(0)) {
    case rfb::MSG_FB_UPDATE: {
        if (mRecv.size() < 4)
            return Step::Wait;
        mNumRects = mRecv.u16(2);
        mStateData.insert(NUM_RECTS, mNumRects);
        mRecv.consume(4);
        if (mNumRects == 0)
            finish_update();
        else
            set_state(CS_RECEIVE_FRAMEBUFFER_RECT);
        return Step::Consumed;
    }
    case rfb::MSG_SET_COLOUR_MAP_ENTRIES:
        return fail(QStringLiteral("Colour map currently not implemented"));
    case rfb::MSG_BELL:
        mRecv.consume(1);
        emit bell_msg_received();
        return Step::Consumed;
    case rfb::MSG_SERVER_CUT_TEXT: {
        if (mRecv.size() < 8)
            return Step::Wait;
        Step r;
        const qint64 len = counted_text(
            4, mLimits.max_cut_text, QStringLiteral("Server cut text too long"), r);
        if (len < 0)
            return r;
        const QString text = QString::fromLatin1(mRecv.data() + 8, len);
        mRecv.consume(8 + len);
        emit server_cut_text_msg_received(text);
        return Step::Consumed;
    }
    default:
        // Unknown message: its length is unknown too, so what is buffered goes.
        mRecv.consume(mRecv.size());
        return Step::Consumed;
    }
}

Connection::Step Connection::step_raw_bytes() {
    const qint64 n = std::min(mRecv.size(), mRaw.total - mRaw.done);
    if (n > 0) {
        mDesktopFb->put_bytes_raw(mRaw.rect, mRaw.done, mRecv.data(), n);
        mRecv.consume(n);
        mRaw.done += n;
        mDesktopDirty = true;
    }
    if (mRaw.complete()) {
        mRaw = {};
        finish_rect();
        return Step::Consumed;
    }
    return n > 0 ? Step::Consumed : Step::Wait;
}

void Connection::read_raw_in_place() {
    // With nothing buffered in front, a full-width Raw rectangle is read from the
    // stream straight into the desktop's memory.
    uchar* dst = mDesktopFb->raw_tail(mRaw.rect, mRaw.done);
    if (!dst)
        return;
    const qint64 n = std::min(mRaw.total - mRaw.done, mStream->bytes_available());
    if (n <= 0)
        return;
    const qint64 got = mStream->read(reinterpret_cast<char*>(dst), n);
    if (got > 0) {
        mRaw.done += got;
        mDesktopDirty = true;
    }
}

Connection::Step Connection::step_framebuffer_rect() {
    if (mRaw.active)
        return step_raw_bytes();
    if (mRecv.size() < RECT_HEADER)
        return Step::Wait;
    const int x = mRecv.u16(0), y = mRecv.u16(2), w = mRecv.u16(4), h = mRecv.u16(6);
    const qint32 encoding = qint32(mRecv.u32(8));
    switch (encoding) {
    case rfb::ENCODING_RAW: {
        if (!inside(mDesktopSize, x, y, w, h))
            return fail(QStringLiteral("Raw rectangle outside the desktop"));
        mRecv.consume(RECT_HEADER);
        if (qint64(w) * h == 0) {
            mDesktopDirty = true; // as for any Raw rectangle
            finish_rect();
            return Step::Consumed;
        }
        // Pixel rows go into the desktop as they arrive; listeners still see it
        // only once the whole update has been read.
        mRaw = {true, QRect(x, y, w, h), 0, qint64(w) * h * BPP};
        step_raw_bytes();
        return Step::Consumed;
    }
    case rfb::ENCODING_COPY_RECT: {
        if (mRecv.size() < RECT_HEADER + 4)
            return Step::Wait;
        const int sx = mRecv.u16(12), sy = mRecv.u16(14);
        if (!inside(mDesktopSize, x, y, w, h))
            return fail(QStringLiteral("CopyRect destination outside the desktop"));
        if (!inside(mDesktopSize, sx, sy, w, h))
            return fail(QStringLiteral("CopyRect source outside the desktop"));
        mDesktopFb->copy_rect(QRect(sx, sy, w, h), QPoint(x, y));
        mRecv.consume(RECT_HEADER + 4);
        mDesktopDirty = true;
        finish_rect();
        return Step::Consumed;
    }
    case rfb::ENCODING_CURSOR: {
        if (w > mLimits.max_cursor_side || h > mLimits.max_cursor_side)
            return fail(QStringLiteral("Cursor shape too large: %1x%2").arg(w).arg(h));
        const qint64 total =
            RECT_HEADER + qint64(w) * h * BPP + RFBFramebuffer::cursor_mask_bytes(w, h);
        if (mRecv.size() < total)
            return Step::Wait;
        mCursorSize = QSize(w, h);
        mCursorHotspot = QPoint(x, y);
        mCursorFb->set_size(mCursorSize);
        if (w > 0 && h > 0)
            mCursorFb->put_rect_cursor(QRect(0, 0, w, h), mRecv.raw(),
                                       mRecv.front_offset() + RECT_HEADER);
        mRecv.consume(total);
        mCursorDirty = true;
        finish_rect();
        return Step::Consumed;
    }
    default:
        return fail();
    }
}

void Connection::finish_rect() {
    --mNumRects;
    mStateData.insert(NUM_RECTS, mNumRects);
    if (mNumRects <= 0)
        finish_update();
}

void Connection::finish_update() {
    const Epoch e = epoch();
    if (mDesktopDirty) {
        mDesktopDirty = false;
        emit desktop_fb_changed(mDesktopFb);
        if (e.changed() || mState == CS_ERROR)
            return;
    }
    if (mCursorDirty) {
        mCursorDirty = false;
        emit cursor_fb_changed(mCursorFb);
        if (e.changed() || mState == CS_ERROR)
            return;
    }
    set_state(CS_RECEIVE_SERVER_MESSAGES);
    if (e.changed() || mState == CS_ERROR)
        return;
    send_data(rfb::fb_update_request(true, 0, 0, mDesktopSize.width(), mDesktopSize.height()));
}

} // namespace orvel_vnc
