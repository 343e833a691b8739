#include "url_handler.h"

#include "tuvi/tuvi.h"
#include "value_conversion.h"
#include "vjoy_client.h"

#include <algorithm>
#include <limits>

namespace vjoyctrl {

VjoyUrl parse_vjoy_url(const QString& url) {
    VjoyUrl out;
    if (url == QLatin1String("vjoy")) {
        out.action = VjoyUrl::Action::ShowDialog;
        return out;
    }
    const QLatin1String prefix("vjoy://");
    if (!url.startsWith(prefix))
        return out;
    out.action = VjoyUrl::Action::Connect;
    out.address = QStringLiteral("localhost");
    out.port = DEFAULT_SERVER_PORT;
    const QString rest = url.mid(prefix.size());
    const qsizetype p = rest.indexOf(QLatin1Char(':'));
    if (p >= 0) {
        if (p > 0)
            out.address = rest.left(p);
        const qint64 port = parse_int_word(rest.mid(p + 1)).value_or(0);
        out.port = int(std::clamp<qint64>(port, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    } else if (!rest.isEmpty()) {
        out.address = rest;
    }
    return out;
}

UrlHandler::UrlHandler()
    : SchemeHandler(QStringLiteral("vjoy"), QStringLiteral("Open using vJoy client"),
                    VjoyClient::icon_path()) {}

void UrlHandler::open(const QString& url) {
    auto* c = tuvi::core();
    if (!c)
        return;
    c->log_debug(this, QStringLiteral("open(): ") + url);
    const VjoyUrl parsed = parse_vjoy_url(url);
    if (parsed.action == VjoyUrl::Action::Ignore)
        return;
    QObject* module = c->spawn_module(QStringLiteral("vjoy_client"));
    if (!module || parsed.action == VjoyUrl::Action::ShowDialog)
        return;
    if (auto* client = qobject_cast<VjoyClient*>(module))
        client->connect_to_server(parsed.address, parsed.port);
}

} // namespace vjoyctrl
