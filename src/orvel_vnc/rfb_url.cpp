#include "rfb_url.h"

#include <algorithm>

namespace orvel_vnc {

namespace {
const QString DEFAULT_ADDRESS = QStringLiteral("localhost");
constexpr int NUMBER_LIMIT = 65535 + RFB_BASE_PORT;

// The port part after the address: "::port", ":display" or nothing.
int port_of(const QString& rest) {
    if (rest.startsWith(QLatin1String("::")))
        return url_number(rest.mid(2));
    if (rest.startsWith(QLatin1Char(':')))
        return std::min(RFB_BASE_PORT + url_number(rest.mid(1)), NUMBER_LIMIT);
    return RFB_BASE_PORT;
}
} // namespace

int url_number(const QString& text) {
    int v = 0;
    for (const QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            break;
        v = std::min(v * 10 + (ch.unicode() - '0'), NUMBER_LIMIT);
    }
    return v;
}

RfbUrl parse_rfb_url(const QString& url) {
    RfbUrl out;
    if (url == QLatin1String("rfb")) {
        out.action = RfbUrl::Action::ShowDialog;
        return out;
    }
    const QLatin1String scheme("rfb://");
    if (!url.startsWith(scheme))
        return out;
    out.action = RfbUrl::Action::Connect;
    out.address = DEFAULT_ADDRESS;
    out.port = RFB_BASE_PORT;
    const QString server = url.mid(scheme.size());

    if (server.startsWith(QLatin1Char('['))) {
        const qsizetype close = server.indexOf(QLatin1Char(']'));
        if (close > 0) {
            if (close > 1)
                out.address = server.mid(1, close - 1);
            out.port = port_of(server.mid(close + 1));
            return out;
        }
    }
    const qsizetype dd = server.indexOf(QLatin1String("::"));
    const qsizetype d = server.indexOf(QLatin1Char(':'));
    const qsizetype at = dd >= 0 ? dd : d;
    if (at >= 0) {
        if (at > 0)
            out.address = server.left(at);
        out.port = port_of(server.mid(at));
    } else if (!server.isEmpty()) {
        out.address = server;
    }
    return out;
}

} // namespace orvel_vnc
