#include "service_request.h"

#include <QStringList>

#include <algorithm>

namespace quib_host {

namespace {
void put_uint16(QByteArray& out, int offset, int value) {
    out[offset] = char((value >> 8) & 0xFF);
    out[offset + 1] = char(value & 0xFF);
}

// "$" and decimal digits only; -1 for anything else.
int position_of(const QString& text) {
    if (text.size() < 2 || text.size() > 7 || text[0] != u'$')
        return -1;
    int n = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch < u'0' || ch > u'9')
            return -1;
        n = n * 10 + (ch.unicode() - u'0');
    }
    return n;
}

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

QByteArray service_request_text(int tcp_port, int udp_port, const QString& name) {
    QByteArray out = "#service_request " + QByteArray::number(tcp_port) + ' ' +
                     QByteArray::number(udp_port) + ' ' + name.toLatin1();
    out.append('\0');
    return out;
}

QByteArray service_request_binary(int tcp_port, int udp_port, const QString& name) {
    QByteArray out(32, '\0');
    out[1] = char(0x02);
    put_uint16(out, 2, tcp_port);
    put_uint16(out, 4, udp_port);
    const QByteArray ascii = name.toLatin1().left(16);
    std::copy(ascii.begin(), ascii.end(), out.begin() + 16);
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

SendAddress parse_send_address(const QString& address) {
    SendAddress out;
    if (address.startsWith(u'$')) {
        out.index = position_of(address);
        if (out.index >= 0) {
            out.kind = SendAddress::Kind::Connection;
            return out;
        }
        // "$" without a position names no connection.
        out.error = address + QStringLiteral(": connection not found");
        return out;
    }
    const QStringList parts = address.split(u'!');
    if (parts.size() != 3) {
        out.error = address + QStringLiteral(": invalid address");
        return out;
    }
    const QString& protocol = parts[0];
    if (protocol == u"tcp") {
        out.kind = SendAddress::Kind::Tcp;
        return out;
    }
    if (protocol != u"udp") {
        out.error = protocol + QStringLiteral(": invalid protocol");
        return out;
    }
    out.kind = SendAddress::Kind::Udp;
    out.host = parts[1];
    if (out.host.startsWith(u'$'))
        out.index = position_of(out.host);
    bool ok = false;
    const int port = parts[2].toInt(&ok);
    out.port = ok && port > 0 && port <= 65535 ? port : -1;
    return out;
}

} // namespace quib_host
