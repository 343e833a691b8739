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

    // Content becomes undefined. False when the image cannot be allocated.
    bool set_size(const QSize& size);
    QSize get_size() const { return mImage.size(); }
    // Every pixel black.
    void clear() { mImage.fill(0); }

    // Raw pixels of rect from data at offset.
    bool put_rect_raw(const QRect& rect, const QByteArray& data, qint64 offset);
    // Rows first_row .. first_row + rows - 1 of rect (rect-relative), packed at src.
    bool put_rows_raw(const QRect& rect, int first_row, int rows, const char* src);
    // Where pixel (x, y) lives, for readers that fill rows in place (the caller
    // keeps inside the size); rows are bytes_per_line() apart.
    uchar* pixels_at(int x, int y);
    qint64 bytes_per_line() const { return mImage.bytesPerLine(); }
    // Whether the fourth byte of each pixel is alpha (a cursor shape's mask).
    void set_masked(bool masked) { mMasked = masked; }
    // CopyRect: source rectangle to dest; overlapping areas copy the old source.
    bool copy_rect(const QRect& source, const QPoint& dest);
    // Cursor shape: Raw pixels, then the bitmask (1 = opaque), rows padded to bytes.
    bool put_rect_cursor(const QRect& rect, const QByteArray& data, qint64 offset);

    // A copy with an alpha channel: opaque unless a cursor mask was put.
    QImage get_image() const;
    // The pixels in place, for readers that must not copy (tests, benchmarks).
    const QImage& image() const { return mImage; }

    static qint64 cursor_mask_bytes(int width, int height) {
        return qint64((width + 7) / 8) * height;
    }

  private:
    bool contains(const QRect& rect) const;

    RfbPixelFormat mFormat = RfbPixelFormat::client_format();
    QImage mImage;
    bool mMasked = false;
};

} // namespace orvel_vnc
