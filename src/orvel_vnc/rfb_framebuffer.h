#pragma once

#include "rfb_pixel_format.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace orvel_vnc {

// A framebuffer in the client pixel format (4 bytes a pixel: blue, green, red,
// unused), kept in a QImage whose memory has exactly that layout, so pixel rows
// from the wire are copied straight in. Every operation checks its rectangle and
// its data and answers false instead of writing outside.
class RfbFramebuffer : public QObject {
    Q_OBJECT
  public:
    static constexpr int BYTES_PER_PIXEL = 4;

    explicit RfbFramebuffer(QObject* parent = nullptr);

    void set_pixel_format(const RfbPixelFormat& format) { mFormat = format; }
    const RfbPixelFormat& get_pixel_format() const { return mFormat; }

    // Content becomes undefined. The old pixels are released at once and the
    // new ones allocated when first touched (written, read or drawn), so a size
    // replaced before that costs nothing. False for a negative size.
    bool set_size(const QSize& size);
    QSize get_size() const { return mSize; }
    // Every pixel black.
    void clear();
    // How many pixel buffers were allocated so far.
    int allocations() const { return mAllocations; }

    // Raw pixels of rect from data at offset.
    bool put_rect_raw(const QRect& rect, const QByteArray& data, qint64 offset);
    // Rows first_row .. first_row + rows - 1 of rect (rect-relative), packed at src.
    bool put_rows_raw(const QRect& rect, int first_row, int rows, const char* src);
    // Where pixel (x, y) lives, for readers that fill rows in place (the caller
    // keeps inside the size); rows are bytes_per_line() apart. Null when the
    // pixels cannot be allocated.
    uchar* pixels_at(int x, int y);
    qint64 bytes_per_line() const { return realized().bytesPerLine(); }
    // Whether the fourth byte of each pixel is alpha (a cursor shape's mask).
    void set_masked(bool masked) { mMasked = masked; }
    // CopyRect: source rectangle to dest; overlapping areas copy the old source.
    bool copy_rect(const QRect& source, const QPoint& dest);
    // Cursor shape: Raw pixels, then the bitmask (1 = opaque), rows padded to bytes.
    bool put_rect_cursor(const QRect& rect, const QByteArray& data, qint64 offset);

    // A copy with an alpha channel: opaque unless a cursor mask was put.
    QImage get_image() const;
    // The pixels in place, for readers that must not copy (tests, benchmarks).
    const QImage& image() const { return realized(); }

    static qint64 cursor_mask_bytes(int width, int height) {
        return qint64((width + 7) / 8) * height;
    }

  private:
    bool contains(const QRect& rect) const;
    // The pixels at the current size, allocated (and cleared when asked) if pending.
    const QImage& realized() const;
    QImage& pixels() { return const_cast<QImage&>(realized()); }

    RfbPixelFormat mFormat = RfbPixelFormat::client_format();
    QSize mSize;
    mutable QImage mImage;
    mutable bool mPending = false;
    mutable bool mClearPending = false;
    mutable int mAllocations = 0;
    bool mMasked = false;
};

} // namespace orvel_vnc
