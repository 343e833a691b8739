// Feeds arbitrary server bytes to an RFB connection in each handshake state.
// Input: byte 0 picks the state to start from, byte 1 the variant (protocol
// version, desktop size), byte 2 the size of the reads; the rest is the stream.
// Seeds: fuzz/corpus/rfb_connection/. RFB_FUZZ_TRACE=1 prints the end state.
#include "fakes/rfb_fake_server.h"
#include "fakes/rfb_fake_stream.h"
#include "orvel_vnc/connection.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace rfb_fake;
using orvel_vnc::Connection;

namespace {
QCoreApplication* app() {
    static int argc = 1;
    static char name[] = "rfb_connection_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return a;
}

void run(Connection& c, rfb_fake::StreamState& s, const QByteArray& bytes, int chunk) {
    for (qsizetype pos = 0; pos < bytes.size(); pos += chunk)
        s.push(bytes.mid(pos, chunk));
    // One read per chunk, plus ticks for what stays buffered (10 steps a tick).
    const qsizetype ticks = s.chunks.size() + 256;
    for (qsizetype i = 0; i < ticks && (!s.chunks.isEmpty() || c.receive_buffer_size() > 0); ++i) {
        c.read_step();
        // Input interleaves with the server's bytes in every state.
        c.set_button_pressed(1, (i & 1) != 0);
        c.pointer_step();
        if ((i & 7) == 3)
            c.send_char(QStringLiteral("k"));
        if ((i & 15) == 7)
            c.send_clipboard(QStringLiteral("clip \u2713"));
        QCoreApplication::processEvents();
        if (c.get_connection_state() == Connection::CS_ERROR)
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    app();
    if (size < 3)
        return 0;
    const int target = data[0] % 8;
    const int variant = data[1];
    const int chunk = 1 + data[2] * 37;
    const QByteArray input(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));

    auto state = std::make_shared<rfb_fake::StreamState>();
    Connection c;
    Connection::Limits limits;
    limits.max_desktop_side = 1024; // keeps allocations small; the caps are tested apart
    limits.max_cut_text = 1 << 20;
    c.set_limits(limits);
    c.set_stream_factory([state] { return std::make_unique<rfb_fake::FakeStream>(state); });
    c.connect_to_server(QStringLiteral("fuzz"), 5900);
    c.read_step();

    const char* versions[] = {"RFB 003.003\n", "RFB 003.007\n", "RFB 003.008\n"};
    const QByteArray version(versions[variant % 3]);
    const int w = 1 + (variant >> 2) * 3, h = 1 + (variant & 3) * 17;
    QByteArray prefix;
    switch (target) {
    case 0: // protocol version
        break;
    case 1: // security message, any version
        prefix = version;
        break;
    case 2: // waiting for the password: then the password arrives
    case 3: // VNC Authentication challenge, then the security result
        prefix = version + (variant % 3 == 0 ? u32(2) : u8(1) + u8(2));
        if (target == 3)
            c.set_password(QStringLiteral("pw"));
        break;
    case 4: // security result
        prefix = QByteArray("RFB 003.008\n") + u8(1) + u8(1);
        break;
    case 5: // server init
        prefix = QByteArray("RFB 003.007\n") + u8(1) + u8(1);
        break;
    case 6: // server messages
    case 7: // framebuffer rectangles
        prefix = QByteArray("RFB 003.008\n") + u8(1) + u8(1) + u32(0) + server_init(w, h, "f");
        if (target == 7)
            prefix += fb_update(1 + (variant & 7));
        break;
    }
    run(c, *state, prefix, 1 << 20);
    run(c, *state, input, chunk);
    if (target == 2) {
        c.set_password(QStringLiteral("late"));
        run(c, *state, QByteArray(), chunk);
    }
    // Whatever happened, the buffers stay bounded: the receive buffer's memory
    // by its cap, the send buffer by the back-pressure mark plus what input adds.
    if (c.receive_buffer_size() > limits.max_receive_buffer ||
        c.receive_buffer_footprint() > limits.max_receive_buffer ||
        c.send_buffer_size() > Connection::SEND_HIGH_WATER + 4096)
        std::abort();
    // Only 3.8 carries a reason with a failed security result.
    if (c.get_error() == QLatin1String("Authentication failed") &&
        c.get_protocol_version() == Connection::PROTOCOL_VERSION_3_8)
        std::abort();
    if (std::getenv("RFB_FUZZ_TRACE"))
        std::fprintf(stderr, "state %d, protocol %d, error \"%s\"\n", c.get_connection_state(),
                     c.get_protocol_version(), qPrintable(c.get_error()));
    return 0;
}
