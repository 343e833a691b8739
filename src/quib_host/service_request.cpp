#include "service_request.h"

#include <QList>

namespace quib_host {

namespace {

std::optional<quint16> port_number(const QByteArray& word) {
    if (word.isEmpty() || word.size() > 5)
        return std::nullopt;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 65535)
        return std::nullopt;
    return quint16(value);
}

} // namespace

QByteArray service_request_text(const ServiceRequest& request) {
    QByteArray out = "#service_request " + QByteArray::number(request.tcp_port) + ' ' +
                     QByteArray::number(request.udp_port) + ' ' + request.service.toLatin1();
    out += '\0';
    return out;
}

QByteArray service_request_binary(const ServiceRequest& request) {
    QByteArray out(32, '\0');
    out[1] = '\x02';
    out[2] = char(request.tcp_port >> 8);
    out[3] = char(request.tcp_port & 0xff);
    out[4] = char(request.udp_port >> 8);
    out[5] = char(request.udp_port & 0xff);
    const QByteArray name = request.service.toLatin1().left(16);
    out.replace(16, name.size(), name);
    return out;
}

std::optional<ServiceRequest> parse_service_request(const QByteArray& datagram) {
    ServiceRequest request;
    if (datagram.size() == 32 && datagram[0] == '\0' && datagram[1] == '\x02') {
        const auto byte = [&](int i) { return quint16(static_cast<unsigned char>(datagram[i])); };
        request.tcp_port = quint16(byte(2) << 8 | byte(3));
        request.udp_port = quint16(byte(4) << 8 | byte(5));
        const QByteArray name = datagram.mid(16);
        const qsizetype nul = name.indexOf('\0');
        request.service = QString::fromLatin1(nul < 0 ? name : name.left(nul));
    } else {
        const qsizetype nul = datagram.indexOf('\0');
        const QByteArray text = nul < 0 ? datagram : datagram.left(nul);
        const QList<QByteArray> words = text.split(' ');
        if (words.size() != 4 || words[0] != "#service_request")
            return std::nullopt;
        const auto tcp = port_number(words[1]);
        const auto udp = port_number(words[2]);
        if (!tcp || !udp)
            return std::nullopt;
        request.tcp_port = *tcp;
        request.udp_port = *udp;
        request.service = QString::fromLatin1(words[3]);
    }
    if (request.tcp_port == 0)
        return std::nullopt;
    return request;
}

} // namespace quib_host
