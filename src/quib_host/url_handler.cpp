#include "url_handler.h"

#include "platform/engine.h"
#include "quib_host_module.h"
#include "tuvi/tuvi.h"

#include <QHostAddress>
#include <QPointer>

namespace quib_host {

std::optional<QuibUrl> parse_quib_url(const QString& url) {
    const QLatin1String prefix("quib://");
    if (!url.startsWith(prefix))
        return std::nullopt;
    const QString rest = url.mid(prefix.size());
    const qsizetype colon = rest.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    QString address = rest.left(colon);
    if (address.startsWith(u'[') && address.endsWith(u']'))
        address = address.mid(1, address.size() - 2);
    bool ok = false;
    const int port = rest.mid(colon + 1).toInt(&ok);
    if (!ok || port <= 0 || port > 65535 || QHostAddress(address).isNull())
        return std::nullopt;
    return QuibUrl{address, port};
}

UrlHandler::UrlHandler()
    : SchemeHandler(QStringLiteral("quib"), QStringLiteral("Open using quib host"),
                    QuibHostModule::icon_path()) {}

void UrlHandler::ready() {
    SchemeHandler::ready();
    // The scanner service is added after the URL handlers.
    QPointer<UrlHandler> self(this);
    if (auto* engine = platform::Engine::instance())
        engine->defer([self] {
            if (self)
                self->watch_scanner();
        });
}

void UrlHandler::watch_scanner() {
    auto* c = tuvi::core();
    QObject* scanner = c ? c->get_service(QStringLiteral("network_scanner_service")) : nullptr;
    if (scanner && scanner->metaObject()->indexOfSignal("service_discovered(QVariantMap)") >= 0)
        connect(scanner, SIGNAL(service_discovered(QVariantMap)), this,
                SLOT(_on_service_discovered(QVariantMap)));
}

void UrlHandler::_on_service_discovered(const QVariantMap& record) {
    const QString url = record.value(QStringLiteral("url")).toString();
    const QString host = record.value(QStringLiteral("host")).toString();
    if (!url.startsWith(QLatin1String("quib://")) || host.isEmpty())
        return;
    if (mNames.size() >= MAX_KNOWN_NAMES && !mNames.contains(url))
        mNames.clear();
    mNames.insert(url, host);
}

void UrlHandler::open(const QString& url) {
    auto* c = tuvi::core();
    if (!c)
        return;
    c->log_debug(this, QStringLiteral("open(): ") + url);
    const auto parsed = parse_quib_url(url);
    if (!parsed) {
        c->log_error(this, QStringLiteral("open(): Invalid quib URL: ") + url);
        return;
    }
    auto* host = qobject_cast<QuibHostModule*>(c->spawn_module(QStringLiteral("quib_host")));
    if (!host)
        return;
    host->set_access_point_name(mNames.value(url));
    host->connect_to_interface(parsed->address, parsed->port);
}

} // namespace quib_host
