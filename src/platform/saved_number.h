#pragma once

#include <cmath>
#include <limits>
#include <optional>

namespace platform {

// A number read from a saved file as an integer of type T: whole and within
// lo..hi, else nothing. Checked before converting, so out-of-range doubles
// (1e40, infinities, NaN) never reach an integer conversion.
template <typename T>
std::optional<T> whole_number_in(double d, T lo = std::numeric_limits<T>::min(),
                                 T hi = std::numeric_limits<T>::max()) {
    // double(hi) + 1 rounds to 2^63 for int64, which is then excluded as well.
    if (!std::isfinite(d) || d != std::trunc(d) || !(d >= double(lo) && d < double(hi) + 1.0))
        return std::nullopt;
    return T(d);
}

} // namespace platform
