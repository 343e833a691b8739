#pragma once

#include <cstdint>
#include <deque>

namespace orvel_vnc {

// When the Auto encoding preference turns JPEG on. Tight goes lossless at
// first, and always on a loopback-like link. Elsewhere the rule measures the
// update throughput: the wire bytes of the framebuffer updates that completed
// in the last WINDOW seconds, divided by the time those updates took from
// their first byte to their last (time between updates, when the server has
// nothing to send, is not counted). Once the window holds at least MIN_BYTES,
// JPEG (quality JPEG_QUALITY) turns on when the throughput is below what a
// full-screen refresh at 10 frames/s needs at raw size, width * height * 4 *
// 10 bytes/s, and off again when it reaches twice that. After a change the
// window starts empty and nothing changes for HOLD seconds, so the rule
// cannot flap faster than that. Times are the caller's clock, in seconds.
class AutoJpegRule {
  public:
    static constexpr int JPEG_QUALITY = 6;
    static constexpr double WINDOW = 5.0;
    static constexpr double HOLD = 10.0;
    static constexpr int64_t MIN_BYTES = 256 << 10;
    static constexpr double FRAMES_PER_SECOND = 10.0;
    static constexpr double RECOVERY_FACTOR = 2.0;

    // A new connection to a desktop of this size.
    void reset(bool loopback_like, int width, int height);
    void set_desktop_size(int width, int height);

    // One update: first byte at `start`, last at `end`, `bytes` on the wire.
    // True when jpeg_on() changed.
    bool update(double start, double end, int64_t bytes);

    bool jpeg_on() const { return mJpeg; }
    // The JPEG quality to ask for: -1 while JPEG is off.
    int jpeg_quality() const { return mJpeg ? JPEG_QUALITY : -1; }
    // Bytes per second a full-screen refresh at 10 frames/s needs.
    double needed() const;
    // The window's throughput in bytes per second: -1 while it holds less than
    // MIN_BYTES, infinity when its updates took no measurable time.
    double throughput() const;

  private:
    struct Sample {
        double end;
        double busy;
        int64_t bytes;
    };
    void drop_before(double t);

    bool mLoopback = false;
    int mWidth = 0, mHeight = 0;
    bool mJpeg = false;
    double mLastChange = -1e300;
    std::deque<Sample> mSamples;
    int64_t mBytes = 0;
    double mBusy = 0;
};

} // namespace orvel_vnc
