#pragma once

namespace orvel_vnc {

// Where the client side of a connection stands; the numbers are the
// connection's state numbers.
enum class RfbState {
    Error = -1,
    ReadyToConnect = 0,
    Connecting = 1,
    ProtocolVersion = 2,
    SecurityMsg = 3,
    WaitingForPassword = 4,
    VncAuthChallenge = 5,
    SecurityResult = 6,
    ServerInit = 7,
    ServerMessages = 8,
    FramebufferRect = 9,
};

// What one step of the protocol core came to.
enum class RfbStep { Wait, Done, Failed };

// What a failure's text is, when it has one.
enum class RfbFailure {
    Own,          // the client's own words
    ServerReason, // the server's reason for refusing
    Auth,         // authentication failed, in the client's words
    AuthReason,   // authentication failed, the server's reason
    Version,      // no protocol version in common
};

} // namespace orvel_vnc
