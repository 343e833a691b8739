#include "url_handler.h"

#include "orvel_vnc.h"
#include "orvel_vnc_module.h"
#include "rfb_url.h"
#include "tuvi/tuvi.h"

namespace orvel_vnc {

UrlHandler::UrlHandler()
    : SchemeHandler(QStringLiteral("rfb"), QStringLiteral("Open using RFB client"), ICON_PATH) {}

void UrlHandler::open(const QString& url) {
    auto* c = tuvi::core();
    if (!c)
        return;
    const RfbUrl parsed = parse_rfb_url(url);
    if (parsed.action == RfbUrl::Action::Ignore)
        return;
    if (parsed.action == RfbUrl::Action::ShowDialog) {
        c->spawn_module(QStringLiteral("rfb_client"));
        return;
    }
    if (auto* module = qobject_cast<OrvelVncModule*>(c->spawn_module(QStringLiteral("orvel_vnc"))))
        module->connect_to_server(parsed.address, parsed.port);
}

} // namespace orvel_vnc
