#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quib_host {

// The service request a quib host sends its access point (two UDP datagrams
// naming the host's TCP and UDP ports), and the access point's reading of it.
struct ServiceRequest {
    quint16 tcp_port = 0;
    quint16 udp_port = 0;
    QString service = QStringLiteral("default");
    bool operator==(const ServiceRequest&) const = default;
};

// "#service_request TCP UDP SERVICE" and a zero byte.
QByteArray service_request_text(const ServiceRequest& request);
// 32 bytes: 0x00 0x02, the TCP and UDP ports big-endian, ten zeros, the
// service name (at most 16 bytes) zero-padded.
QByteArray service_request_binary(const ServiceRequest& request);
// Either form; nullopt for anything else, a TCP port of 0 included.
std::optional<ServiceRequest> parse_service_request(const QByteArray& datagram);

} // namespace quib_host
