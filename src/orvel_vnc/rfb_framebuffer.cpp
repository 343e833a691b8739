#include "rfb_framebuffer.h"

#include <QtEndian>

#include <cstring>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixels are stored in wire order");

namespace orvel_vnc {

RfbFramebuffer::RfbFramebuffer(QObject* parent) : QObject(parent) {}

bool RfbFramebuffer::set_size(const QSize& size) {
    mMasked = false;
    mImage = QImage();
    mClearPending = false;
    if (size.width() <= 0 || size.height() <= 0) {
        mSize = QSize(0, 0);
        mPending = false;
        return size.width() >= 0 && size.height() >= 0;
    }
    mSize = size;
    mPending = true;
    return true;
}

void RfbFramebuffer::clear() {
    if (mPending)
        mClearPending = true;
    else
        mImage.fill(0);
}

const QImage& RfbFramebuffer::realized() const {
    if (mPending) {
        mPending = false;
        // Format_ARGB32 is B, G, R, A in memory on little-endian machines: the
        // client pixel layout, so wire bytes are copied unchanged.
        mImage = QImage(mSize, QImage::Format_ARGB32);
        ++mAllocations;
        if (mClearPending && !mImage.isNull())
            mImage.fill(0);
        mClearPending = false;
    }
    return mImage;
}

bool RfbFramebuffer::contains(const QRect& rect) const {
    if (rect.x() < 0 || rect.y() < 0 || rect.width() < 0 || rect.height() < 0)
        return false;
    if (realized().isNull())
        return false;
    return qint64(rect.x()) + rect.width() <= mImage.width() &&
           qint64(rect.y()) + rect.height() <= mImage.height();
}

bool RfbFramebuffer::put_rows_raw(const QRect& rect, int first_row, int rows, const char* src) {
    if (!contains(rect) || first_row < 0 || rows < 0 || qint64(first_row) + rows > rect.height())
        return false;
    const qint64 row_bytes = qint64(rect.width()) * BYTES_PER_PIXEL;
    if (row_bytes == 0 || rows == 0)
        return true;
    const int y0 = rect.y() + first_row;
    const qint64 bpl = mImage.bytesPerLine();
    uchar* dst = mImage.bits() + y0 * bpl + qint64(rect.x()) * BYTES_PER_PIXEL;
    if (row_bytes == bpl) {
        std::memcpy(dst, src, size_t(row_bytes * rows));
    } else {
        for (int r = 0; r < rows; ++r)
            std::memcpy(dst + r * bpl, src + r * row_bytes, size_t(row_bytes));
    }
    return true;
}

uchar* RfbFramebuffer::pixels_at(int x, int y) {
    if (pixels().isNull())
        return nullptr;
    mMasked = false;
    return mImage.bits() + qint64(y) * mImage.bytesPerLine() + qint64(x) * BYTES_PER_PIXEL;
}

bool RfbFramebuffer::put_rect_raw(const QRect& rect, const QByteArray& data, qint64 offset) {
    if (!contains(rect) || offset < 0)
        return false;
    const qint64 need = qint64(rect.width()) * rect.height() * BYTES_PER_PIXEL;
    if (offset + need > data.size())
        return false;
    mMasked = false;
    return put_rows_raw(rect, 0, rect.height(), data.constData() + offset);
}

bool RfbFramebuffer::copy_rect(const QRect& source, const QPoint& dest) {
    const QRect target(dest, source.size());
    if (!contains(source) || !contains(target))
        return false;
    if (source.isEmpty() || source.topLeft() == dest)
        return true;
    const qint64 bpl = mImage.bytesPerLine();
    const size_t row_bytes = size_t(source.width()) * BYTES_PER_PIXEL;
    uchar* base = mImage.bits();
    const int h = source.height();
    // Walk rows away from the overlap so each source row is read before it is
    // overwritten; memmove handles overlap within a row.
    const bool upward = dest.y() > source.y();
    for (int i = 0; i < h; ++i) {
        const int r = upward ? h - 1 - i : i;
        const uchar* s = base + (source.y() + r) * bpl + qint64(source.x()) * BYTES_PER_PIXEL;
        uchar* d = base + (dest.y() + r) * bpl + qint64(dest.x()) * BYTES_PER_PIXEL;
        std::memmove(d, s, row_bytes);
    }
    return true;
}

bool RfbFramebuffer::put_rect_cursor(const QRect& rect, const QByteArray& data, qint64 offset) {
    if (!contains(rect) || offset < 0)
        return false;
    const qint64 pixel_bytes = qint64(rect.width()) * rect.height() * BYTES_PER_PIXEL;
    const qint64 mask_bytes = cursor_mask_bytes(rect.width(), rect.height());
    if (offset + pixel_bytes + mask_bytes > data.size())
        return false;
    if (!put_rows_raw(rect, 0, rect.height(), data.constData() + offset))
        return false;
    mMasked = true;
    const auto* mask = reinterpret_cast<const uchar*>(data.constData() + offset + pixel_bytes);
    const int stride = (rect.width() + 7) / 8;
    for (int y = 0; y < rect.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(mImage.scanLine(rect.y() + y)) + rect.x();
        const uchar* m = mask + qint64(y) * stride;
        for (int x = 0; x < rect.width(); ++x) {
            const bool opaque = m[x >> 3] & (0x80u >> (x & 7));
            line[x] = opaque ? (line[x] | 0xff000000u) : (line[x] & 0x00ffffffu);
        }
    }
    return true;
}

QImage RfbFramebuffer::get_image() const {
    if (realized().isNull())
        return {};
    if (mMasked)
        return mImage.copy();
    // The unused fourth byte of a desktop pixel is no alpha: read the pixels as
    // RGB32 and let the conversion make them opaque (always a deep copy).
    const QImage rgb(mImage.constBits(), mImage.width(), mImage.height(), mImage.bytesPerLine(),
                     QImage::Format_RGB32);
    return rgb.convertToFormat(QImage::Format_ARGB32);
}

} // namespace orvel_vnc
