#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace quib_host::ustar {

constexpr int64_t BLOCK = 512;

// The entry size of a header block: octal digits at offset 124 (12 bytes), blanks
// before them skipped, ended by the first blank or NUL or the field's end. No
// digits gives 0. Any other byte (a non-octal digit, a base-256 size): nullopt.
std::optional<int64_t> entry_size(const char* header);

// The entry name: offset 0 up to the first NUL, all 100 bytes when there is none.
QByteArray entry_name(const char* header);

// The bytes an entry with this size takes after its header: data and padding.
inline int64_t padded(int64_t size) {
    return (size + BLOCK - 1) / BLOCK * BLOCK;
}

} // namespace quib_host::ustar
