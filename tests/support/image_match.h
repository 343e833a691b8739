#pragma once

#include <QImage>
#include <cstdint>
#include <cstdlib>

namespace tuvi_test {

// How far a decoded picture lies from the one it should show, per colour byte.
struct ImageMatch {
    double mean_error = 0; // mean absolute difference
    double far_off = 0;    // share of the bytes more than 48 off
};

// True when `got` shows `want`: the same pixels, or for a lossy (JPEG) picture
// a mean error under 4 with under 1 % of the bytes more than 48 off.
inline bool images_match(const QImage& got, const QImage& want, bool lossy, ImageMatch* m) {
    if (got.isNull() || got.size() != want.size())
        return false;
    if (!lossy)
        return got == want;
    int64_t sum = 0, far = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            for (int shift : {0, 8, 16}) {
                const int d = std::abs(int(got.pixel(x, y) >> shift & 0xff) -
                                       int(want.pixel(x, y) >> shift & 0xff));
                sum += d;
                far += d > 48;
            }
    const double n = 3.0 * got.width() * got.height();
    m->mean_error = double(sum) / n;
    m->far_off = double(far) / n;
    return m->mean_error < 4.0 && m->far_off < 0.01;
}

} // namespace tuvi_test
