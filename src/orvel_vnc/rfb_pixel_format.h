#pragma once

#include <QByteArray>

namespace orvel_vnc {

// The RFB pixel format record (16 bytes on the wire).
class RfbPixelFormat {
  public:
    void set_bits_per_pixel(int v) { mBitsPerPixel = v; }
    void set_depth(int v) { mDepth = v; }
    void set_big_endian_flag(int v) { mBigEndian = v; }
    void set_true_color_flag(int v) { mTrueColor = v; }
    void set_red_max(int v) { mRedMax = v; }
    void set_green_max(int v) { mGreenMax = v; }
    void set_blue_max(int v) { mBlueMax = v; }
    void set_red_shift(int v) { mRedShift = v; }
    void set_green_shift(int v) { mGreenShift = v; }
    void set_blue_shift(int v) { mBlueShift = v; }

    int get_bits_per_pixel() const { return mBitsPerPixel; }
    int get_depth() const { return mDepth; }
    int get_big_endian_flag() const { return mBigEndian; }
    int get_true_color_flag() const { return mTrueColor; }
    int get_red_max() const { return mRedMax; }
    int get_green_max() const { return mGreenMax; }
    int get_blue_max() const { return mBlueMax; }
    int get_red_shift() const { return mRedShift; }
    int get_green_shift() const { return mGreenShift; }
    int get_blue_shift() const { return mBlueShift; }

    // The 16-byte wire layout, and the reverse (data must hold 16 bytes).
    QByteArray to_bytes() const;
    static RfbPixelFormat from_bytes(const char* data);
    // 32 bits, depth 24, little-endian, true colour, 8 bits per channel at
    // 16/8/0: every server reads depth 24 as three-byte compact pixels.
    static RfbPixelFormat client_format();
    // The bytes of a compact pixel (ZRLE's CPIXEL, Tight's TPIXEL): three for
    // 32-bit true colour of depth 24 or less whose colours lie in the low
    // three bytes, else the pixel's own.
    int compact_bytes() const;

    bool operator==(const RfbPixelFormat&) const = default;

  private:
    int mBitsPerPixel = 0;
    int mDepth = 0;
    int mBigEndian = 0;
    int mTrueColor = 0;
    int mRedMax = 0;
    int mGreenMax = 0;
    int mBlueMax = 0;
    int mRedShift = 0;
    int mGreenShift = 0;
    int mBlueShift = 0;
};

} // namespace orvel_vnc
