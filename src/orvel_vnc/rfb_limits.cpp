#include "rfb_limits.h"

#include <algorithm>

#include <unistd.h>

namespace orvel_vnc {

int64_t default_max_desktop_pixels() {
    constexpr int64_t cap = int64_t(64) << 20;
    constexpr int64_t bytes_per_pixel = 4;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0)
        return cap;
    const int64_t quarter = int64_t(pages) * page_size / 4;
    return std::max<int64_t>(1, std::min(cap, quarter / bytes_per_pixel));
}

} // namespace orvel_vnc
