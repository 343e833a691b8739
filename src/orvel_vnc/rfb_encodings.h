#pragma once

#include <QList>

#include <cstdint>

namespace orvel_vnc {

// What the viewer asks the server for.
struct EncodingPrefs {
    enum class Preferred { Auto, Tight, Zrle, Hextile, Raw } preferred = Preferred::Auto;
    int jpeg_quality = -1;      // 0..9; -1: no JPEG
    int compression_level = -1; // 0..9; -1: the server's default
    bool operator==(const EncodingPrefs&) const = default;
};

// The SetEncodings list for these preferences, most preferred first: the
// preferred encoding, the other compressed ones (Tight, ZRLE, Hextile), Raw,
// CopyRect, Cursor, the desktop size, last-rectangle, extended key and LED
// state pseudo-encodings, then the compression level and JPEG quality when
// set. Raw preferred offers no compressed encoding at all. Levels outside 0..9
// count as unset.
QList<int32_t> encoding_list(const EncodingPrefs& prefs);

} // namespace orvel_vnc
