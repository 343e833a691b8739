#pragma once

#include <QAbstractSocket>
#include <QString>

// The texts a person reads when a connection to a server fails or ends: what
// went wrong (in the socket's own words where it has them), the address, and
// what to try. Clients show them and write them to the log.
namespace rlib {

struct NetFailure {
    enum class Kind {
        Socket,       // the socket failed: `socket_error`, worded by the socket as `words`
        BadAddress,   // the connect could not start: no address, or not a valid one or port
        NoAnswer,     // nothing came back for `seconds` (0: unknown)
        ServerReason, // the server refused the connection, giving `reason`
        AuthFailed,   // authentication failed; `reason` is the server's, when it gave one
        Version,      // no protocol version in common; `reason` is what the server sent
        Protocol,     // the server sent what the client cannot handle: `reason`
        Stalled,      // the server took no data for `seconds`
    };
    Kind kind = Kind::Socket;
    QAbstractSocket::SocketError socket_error = QAbstractSocket::UnknownSocketError;
    QString words;
    QString reason;
    double seconds = 0;
    bool connected = false;   // the TCP connection was made
    bool established = false; // the session had begun: a failure now loses it
};

// "HOST:PORT", an IPv6 address in brackets ("[::1]:5900").
QString endpoint_text(const QString& host, int port);

// The message for a failure of the connection to host:port; `server` names
// what should run there ("VNC server"). For example "Could not connect to
// 10.0.0.5:5901: connection refused. Is the VNC server running?"
QString net_failure_text(const QString& host, int port, const QString& server,
                         const NetFailure& failure);

// The socket error of a POSIX errno value, as QAbstractSocket would report it.
QAbstractSocket::SocketError socket_error_of_errno(int error);

} // namespace rlib
