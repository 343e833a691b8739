#include "rfb_encodings.h"

#include "rfb_writer.h"

namespace orvel_vnc {

QList<int32_t> encoding_list(const EncodingPrefs& prefs) {
    using P = EncodingPrefs::Preferred;
    using W = RfbWriter;
    QList<int32_t> list;
    switch (prefs.preferred) {
    case P::Auto:
    case P::Tight:
        list = {W::ENCODING_TIGHT, W::ENCODING_ZRLE, W::ENCODING_HEXTILE};
        break;
    case P::Zrle:
        list = {W::ENCODING_ZRLE, W::ENCODING_TIGHT, W::ENCODING_HEXTILE};
        break;
    case P::Hextile:
        list = {W::ENCODING_HEXTILE, W::ENCODING_TIGHT, W::ENCODING_ZRLE};
        break;
    case P::Raw:
        break;
    }
    list << W::ENCODING_RAW << W::ENCODING_COPY_RECT << W::ENCODING_CURSOR
         << W::ENCODING_EXTENDED_DESKTOP_SIZE << W::ENCODING_DESKTOP_SIZE << W::ENCODING_LAST_RECT
         << W::ENCODING_QEMU_EXTENDED_KEY << W::ENCODING_LED_STATE << W::ENCODING_QEMU_LED_STATE;
    if (prefs.compression_level >= 0 && prefs.compression_level <= 9)
        list << W::compression_level(prefs.compression_level);
    if (prefs.jpeg_quality >= 0 && prefs.jpeg_quality <= 9)
        list << W::jpeg_quality(prefs.jpeg_quality);
    return list;
}

} // namespace orvel_vnc
