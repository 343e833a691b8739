#include "rfb_auto_jpeg.h"

#include <algorithm>
#include <limits>

namespace orvel_vnc {

void AutoJpegRule::reset(bool loopback_like, int width, int height) {
    mLoopback = loopback_like;
    mWidth = width;
    mHeight = height;
    mJpeg = false;
    mLastChange = -1e300;
    mSamples.clear();
    mBytes = 0;
    mBusy = 0;
}

void AutoJpegRule::set_desktop_size(int width, int height) {
    mWidth = width;
    mHeight = height;
}

double AutoJpegRule::needed() const {
    return double(mWidth) * double(mHeight) * 4.0 * FRAMES_PER_SECOND;
}

double AutoJpegRule::throughput() const {
    if (mBytes < MIN_BYTES)
        return -1;
    if (mBusy <= 0)
        return std::numeric_limits<double>::infinity();
    return double(mBytes) / mBusy;
}

void AutoJpegRule::drop_before(double t) {
    while (!mSamples.empty() && mSamples.front().end < t) {
        mBytes -= mSamples.front().bytes;
        mBusy -= mSamples.front().busy;
        mSamples.pop_front();
    }
    if (mSamples.empty())
        mBusy = 0; // no drift from the subtractions
}

bool AutoJpegRule::update(double start, double end, int64_t bytes) {
    if (mLoopback || bytes <= 0)
        return false;
    const double busy = std::max(0.0, end - start);
    mSamples.push_back({end, busy, bytes});
    mBytes += bytes;
    mBusy += busy;
    drop_before(end - WINDOW);
    if (end - mLastChange < HOLD)
        return false;
    const double rate = throughput();
    if (rate < 0)
        return false;
    const bool want = mJpeg ? rate < RECOVERY_FACTOR * needed() : rate < needed();
    if (want == mJpeg)
        return false;
    mJpeg = want;
    mLastChange = end;
    mSamples.clear();
    mBytes = 0;
    mBusy = 0;
    return true;
}

} // namespace orvel_vnc
