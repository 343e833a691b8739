#pragma once

#include "rfb_writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel_vnc {

// The extended clipboard: cut texts whose s32 length is negative carry, in
// -length bytes, a u32 of flags (formats in bits 0..15, one action in bits
// 24..28) and what the action needs. The server's caps open it; from then on
// text travels as UTF-8 both ways, with CR LF line ends and a closing NUL on
// the wire, deflated (one zlib stream per message). Only the text format is
// offered and read; other formats are skipped.
class ExtendedClipboard {
  public:
    static constexpr int32_t PSEUDO_ENCODING = int32_t(0xC0A1E5CE);
    static constexpr uint32_t FORMAT_TEXT = 1u << 0;
    static constexpr uint32_t FORMAT_MASK = 0xffffu;
    static constexpr uint32_t CAPS = 1u << 24, REQUEST = 1u << 25, PEEK = 1u << 26;
    static constexpr uint32_t NOTIFY = 1u << 27, PROVIDE = 1u << 28;
    // What this client accepts; answered to the server's caps.
    static constexpr uint32_t CLIENT_ACTIONS = CAPS | REQUEST | PEEK | NOTIFY | PROVIDE;

    // At most max_text bytes of text are accepted from a provide (the size it
    // announces is checked before anything is inflated).
    explicit ExtendedClipboard(int64_t max_text = 16 << 20) : mMaxText(max_text) {}

    void set_max_text(int64_t bytes) { mMaxText = bytes; }
    // A new connection: not open until the server's caps come.
    void reset();
    bool open() const { return mOpen; }
    uint32_t server_flags() const { return mServerFlags; }
    // The largest text the server takes unannounced; 0 when it gave none.
    uint32_t server_text_limit() const { return mServerTextLimit; }

    struct Result {
        bool ok = true;
        std::string error;               // when not ok
        std::optional<std::string> text; // UTF-8 text the server provided, LF line ends
    };
    // One message from the server: its payload (the flags onwards). Answers go
    // to the writer.
    Result server_message(const char* payload, int64_t size, RfbWriter& w);

    // Text (UTF-8) for the server: announced with notify and provided when the
    // server asks. False when the server cannot take it this way: the caller
    // sends Latin-1 cut text. Servers whose caps lack notify read no provide
    // sent unasked (they open the extended clipboard, then drop or fail to
    // inflate it) but take Latin-1 cut text beside it, so they get that;
    // `first_fallback` is set the first time in a connection.
    bool send_text(std::string_view utf8, RfbWriter& w, bool* first_fallback = nullptr);

    // Message builders (payloads), for the connection and for tests.
    static std::string caps_payload(uint32_t formats_and_actions,
                                    const std::vector<uint32_t>& sizes);
    static std::string flags_payload(uint32_t flags); // request, peek, notify
    // Provide with the text format: LF becomes CR LF, a NUL closes it.
    static std::string provide_text_payload(std::string_view utf8);
    // The text a provide carries, as received: CR LF becomes LF, cut at the NUL.
    static std::string text_from_wire(std::string_view wire);

  private:
    Result provide(uint32_t flags, const char* data, int64_t size);

    int64_t mMaxText;
    bool mOpen = false;
    uint32_t mServerFlags = 0;
    uint32_t mServerTextLimit = 0;
    bool mFellBack = false;
    std::optional<std::string> mText; // ours, until the server asks for it
};

} // namespace orvel_vnc
