#include "rfb_extended_clipboard.h"

#include "platform/byte_cursor.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace orvel_vnc {

namespace {
void put_u32(std::string& s, uint32_t v) {
    s.push_back(char(v >> 24));
    s.push_back(char(v >> 16));
    s.push_back(char(v >> 8));
    s.push_back(char(v));
}

// A zlib stream over one message, inflated into caller buffers.
class Inflater {
  public:
    Inflater(const char* data, int64_t size) {
        mOk = inflateInit(&mZ) == Z_OK;
        mZ.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        mZ.avail_in = uInt(std::min<int64_t>(size, UINT32_MAX));
    }
    ~Inflater() {
        if (mOk)
            inflateEnd(&mZ);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Exactly n bytes into dst; false when the stream is corrupt or ends first.
    bool read(char* dst, int64_t n) {
        if (!mOk)
            return false;
        mZ.next_out = reinterpret_cast<Bytef*>(dst);
        mZ.avail_out = uInt(n);
        while (mZ.avail_out > 0) {
            const int r = inflate(&mZ, Z_SYNC_FLUSH);
            if (r == Z_STREAM_END)
                return mZ.avail_out == 0;
            if (r != Z_OK)
                return false; // corrupt, or no input left before n bytes
        }
        return true;
    }

  private:
    z_stream mZ{};
    bool mOk = false;
};
} // namespace

void ExtendedClipboard::reset() {
    mOpen = false;
    mServerFlags = 0;
    mServerTextLimit = 0;
    mFellBack = false;
    mText.reset();
}

std::string ExtendedClipboard::caps_payload(uint32_t formats_and_actions,
                                            const std::vector<uint32_t>& sizes) {
    std::string s;
    put_u32(s, formats_and_actions);
    for (uint32_t v : sizes)
        put_u32(s, v);
    return s;
}

std::string ExtendedClipboard::flags_payload(uint32_t flags) {
    std::string s;
    put_u32(s, flags);
    return s;
}

std::string ExtendedClipboard::provide_text_payload(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size() + 1);
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\0')
            break; // the NUL ends the text on the wire
        if (c == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            text.push_back('\r');
        text.push_back(c);
    }
    text.push_back('\0');
    std::string plain;
    put_u32(plain, uint32_t(text.size()));
    plain += text;

    uLongf packed_size = compressBound(uLong(plain.size()));
    std::string packed(packed_size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
              reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size()),
              Z_DEFAULT_COMPRESSION);
    packed.resize(packed_size);

    std::string s;
    put_u32(s, PROVIDE | FORMAT_TEXT);
    s += packed;
    return s;
}

std::string ExtendedClipboard::text_from_wire(std::string_view wire) {
    wire = wire.substr(0, std::min(wire.find('\0'), wire.size()));
    std::string out;
    out.reserve(wire.size());
    for (size_t i = 0; i < wire.size(); ++i) {
        if (wire[i] == '\r' && i + 1 < wire.size() && wire[i + 1] == '\n')
            continue;
        out.push_back(wire[i]);
    }
    return out;
}

ExtendedClipboard::Result ExtendedClipboard::server_message(const char* payload, int64_t size,
                                                            RfbWriter& w) {
    platform::ByteCursor c(payload, size);
    const uint32_t flags = c.u32();
    if (c.short_read())
        return {false, "Extended clipboard message too short", {}};
    const uint32_t formats = flags & FORMAT_MASK;
    if (flags & CAPS) {
        // A size per format named, in the order of the format bits.
        std::vector<uint32_t> sizes;
        for (uint32_t bit = 1; bit <= FORMAT_MASK && bit != 0; bit <<= 1)
            if (formats & bit)
                sizes.push_back(c.u32());
        if (c.short_read())
            return {false, "Extended clipboard caps truncated", {}};
        mOpen = true;
        mServerFlags = flags;
        mServerTextLimit = (formats & FORMAT_TEXT) ? sizes.front() : 0;
        w.client_cut_text_extended(
            caps_payload(CLIENT_ACTIONS | FORMAT_TEXT, {uint32_t(std::max<int64_t>(mMaxText, 0))}));
        return {};
    }
    if (flags & REQUEST) {
        if (formats & FORMAT_TEXT) {
            if (mText)
                w.client_cut_text_extended(provide_text_payload(*mText));
            else
                w.client_cut_text_extended(flags_payload(NOTIFY));
        }
        return {};
    }
    if (flags & PEEK) {
        w.client_cut_text_extended(flags_payload(NOTIFY | (mText ? FORMAT_TEXT : 0)));
        return {};
    }
    if (flags & NOTIFY) {
        // The server has new contents: ours are out of date.
        mText.reset();
        if ((formats & FORMAT_TEXT) && (mServerFlags & REQUEST))
            w.client_cut_text_extended(flags_payload(REQUEST | FORMAT_TEXT));
        return {};
    }
    if (flags & PROVIDE)
        return provide(flags, payload + 4, size - 4);
    return {}; // no action we know of
}

ExtendedClipboard::Result ExtendedClipboard::provide(uint32_t flags, const char* data,
                                                     int64_t size) {
    if (!(flags & FORMAT_TEXT))
        return {}; // only other formats: nothing for us
    // Text has the lowest format bit, so it comes first in the stream.
    Inflater z(data, size);
    char head[4];
    if (!z.read(head, 4))
        return {false, "Extended clipboard data corrupt", {}};
    platform::ByteCursor c(head, 4);
    const int64_t len = c.u32();
    if (len > mMaxText)
        return {false, "Extended clipboard text too long", {}};
    std::string wire(size_t(len), '\0');
    if (!z.read(wire.data(), len))
        return {false, "Extended clipboard data corrupt", {}};
    mText.reset();
    return {true, {}, text_from_wire(wire)};
}

bool ExtendedClipboard::send_text(std::string_view utf8, RfbWriter& w, bool* first_fallback) {
    if (!mOpen)
        return false;
    if (!(mServerFlags & NOTIFY)) {
        if (first_fallback)
            *first_fallback = !std::exchange(mFellBack, true);
        return false;
    }
    mText = std::string(utf8);
    w.client_cut_text_extended(flags_payload(NOTIFY | FORMAT_TEXT));
    return true;
}

} // namespace orvel_vnc
