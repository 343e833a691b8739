#include "rfb_decoders.h"

#include "rfb_copy_rect_decoder.h"
#include "rfb_cursor_decoder.h"
#include "rfb_desktop_size_decoder.h"
#include "rfb_hextile_decoder.h"
#include "rfb_keyboard_decoders.h"
#include "rfb_last_rect_decoder.h"
#include "rfb_raw_decoder.h"
#include "rfb_tight_decoder.h"
#include "rfb_writer.h"
#include "rfb_zrle_decoder.h"

namespace orvel_vnc {

namespace {
template <class D> std::unique_ptr<Decoder> make() {
    return std::make_unique<D>();
}

struct Row {
    int32_t encoding;
    std::unique_ptr<Decoder> (*make)();
};

// Every encoding the client reads: a new one is a decoder and a row here.
// The most frequent first, as the table is searched in order.
const Row ROWS[] = {
    {RfbWriter::ENCODING_TIGHT, make<TightDecoder>},
    {RfbWriter::ENCODING_ZRLE, make<ZrleDecoder>},
    {RfbWriter::ENCODING_HEXTILE, make<HextileDecoder>},
    {RfbWriter::ENCODING_RAW, make<RawDecoder>},
    {RfbWriter::ENCODING_COPY_RECT, make<CopyRectDecoder>},
    {RfbWriter::ENCODING_CURSOR, make<CursorDecoder>},
    {RfbWriter::ENCODING_DESKTOP_SIZE, make<DesktopSizeDecoder>},
    {RfbWriter::ENCODING_EXTENDED_DESKTOP_SIZE, make<DesktopSizeDecoder>},
    {RfbWriter::ENCODING_LAST_RECT, make<LastRectDecoder>},
    {RfbWriter::ENCODING_QEMU_EXTENDED_KEY, make<ExtendedKeyDecoder>},
    {RfbWriter::ENCODING_LED_STATE, make<LedStateDecoder>},
    {RfbWriter::ENCODING_QEMU_LED_STATE, make<LedStateDecoder>},
};
} // namespace

DecoderTable::DecoderTable() {
    for (const Row& row : ROWS)
        mDecoders.emplace_back(row.encoding, row.make());
}

DecoderTable::~DecoderTable() = default;

void DecoderTable::reset() {
    for (auto& entry : mDecoders)
        entry.second->reset();
}

} // namespace orvel_vnc
