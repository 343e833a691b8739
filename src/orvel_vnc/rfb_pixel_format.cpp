#include "rfb_pixel_format.h"

#include <QtEndian>

namespace orvel_vnc {

QByteArray RfbPixelFormat::to_bytes() const {
    QByteArray b(16, '\0');
    auto* p = reinterpret_cast<uchar*>(b.data());
    p[0] = uchar(mBitsPerPixel);
    p[1] = uchar(mDepth);
    p[2] = uchar(mBigEndian);
    p[3] = uchar(mTrueColor);
    qToBigEndian<quint16>(quint16(mRedMax), p + 4);
    qToBigEndian<quint16>(quint16(mGreenMax), p + 6);
    qToBigEndian<quint16>(quint16(mBlueMax), p + 8);
    p[10] = uchar(mRedShift);
    p[11] = uchar(mGreenShift);
    p[12] = uchar(mBlueShift);
    return b;
}

RfbPixelFormat RfbPixelFormat::from_bytes(const char* data) {
    const auto* p = reinterpret_cast<const uchar*>(data);
    RfbPixelFormat f;
    f.mBitsPerPixel = p[0];
    f.mDepth = p[1];
    f.mBigEndian = p[2];
    f.mTrueColor = p[3];
    f.mRedMax = qFromBigEndian<quint16>(p + 4);
    f.mGreenMax = qFromBigEndian<quint16>(p + 6);
    f.mBlueMax = qFromBigEndian<quint16>(p + 8);
    f.mRedShift = p[10];
    f.mGreenShift = p[11];
    f.mBlueShift = p[12];
    return f;
}

RfbPixelFormat RfbPixelFormat::client_format() {
    RfbPixelFormat f;
    f.mBitsPerPixel = 32;
    f.mDepth = 24;
    f.mBigEndian = 0;
    f.mTrueColor = 1;
    f.mRedMax = f.mGreenMax = f.mBlueMax = 255;
    f.mRedShift = 16;
    f.mGreenShift = 8;
    f.mBlueShift = 0;
    return f;
}

int RfbPixelFormat::compact_bytes() const {
    const int bytes = (mBitsPerPixel + 7) / 8;
    if (bytes != 4 || !mTrueColor || mDepth > 24)
        return bytes;
    const auto top = [](int max, int shift) { return int64_t(max) << shift; };
    const int64_t low3 = int64_t(1) << 24;
    const bool fits = top(mRedMax, mRedShift) < low3 && top(mGreenMax, mGreenShift) < low3 &&
                      top(mBlueMax, mBlueShift) < low3;
    return fits ? 3 : 4;
}

} // namespace orvel_vnc
