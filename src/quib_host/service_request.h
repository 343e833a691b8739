#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quib_host {

// The two datagrams a host sends its access point when its interface opens,
// naming the host's TCP and UDP ports.
// Text form: "#service_request TCP UDP NAME" and one zero byte.
QByteArray service_request_text(int tcp_port, int udp_port,
                                const QString& name = QStringLiteral("default"));
// Binary form, 32 bytes: 0x00 0x02, the two ports big-endian, ten zero bytes,
// the name in ASCII (at most 16 bytes), zero-padded.
QByteArray service_request_binary(int tcp_port, int udp_port,
                                  const QString& name = QStringLiteral("default"));

// The service request as its access point reads it, from either form.
struct ServiceRequest {
    quint16 tcp_port = 0;
    quint16 udp_port = 0;
    QString service = QStringLiteral("default");
    bool operator==(const ServiceRequest&) const = default;
};
// Nullopt for anything but the two forms above, a TCP port of 0 included.
std::optional<ServiceRequest> parse_service_request(const QByteArray& datagram);

// A target of the host's send, taken apart. Forms: "$N" (the N-th connection),
// "tcp!ADDRESS!PORT" (the connection of that remote address string) and
// "udp!HOST!PORT" (a datagram; HOST may be "$N", the N-th connection's address).
struct SendAddress {
    enum class Kind { Connection, Tcp, Udp, Invalid };
    Kind kind = Kind::Invalid;
    int index = -1; // "$N", and a HOST "$N" of udp; -1 otherwise
    QString host;   // udp: the host part as written
    int port = -1;  // udp: the service as a port number, -1 when it is none
    QString error;  // Invalid: the error text of send
};
SendAddress parse_send_address(const QString& address);

} // namespace quib_host
