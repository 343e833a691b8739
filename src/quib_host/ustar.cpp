#include "ustar.h"

#include <cstring>

namespace quib_host::ustar {

std::optional<int64_t> entry_size(const char* header) {
    const char* field = header + 124;
    constexpr int length = 12;
    int i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    int64_t size = 0;
    for (; i < length; ++i) {
        const char c = field[i];
        if (c == ' ' || c == '\0')
            break;
        if (c < '0' || c > '7')
            return std::nullopt;
        size = size * 8 + (c - '0'); // 12 octal digits stay below 2^36
    }
    return size;
}

QByteArray entry_name(const char* header) {
    const void* nul = std::memchr(header, '\0', 100);
    return QByteArray(header, nul ? static_cast<const char*>(nul) - header : 100);
}

} // namespace quib_host::ustar
