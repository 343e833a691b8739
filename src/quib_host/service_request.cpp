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
