#include "osc_scheme_handler.h"

#include "osc_io_ports.h"
#include "osc_targets.h"
#include "tuvi/tuvi.h"

#include <QUrl>
#include <QUrlQuery>

namespace osc_io_ports {

std::optional<OscUrl> parse_osc_url(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("osc") || url.host().isEmpty())
        return std::nullopt;
    OscUrl out;
    out.host = url.host();
    out.port = url.port(-1);
    if (out.port <= 0)
        return std::nullopt;
    const QString listen = QUrlQuery(url).queryItemValue(QStringLiteral("listen"));
    if (!listen.isEmpty()) {
        bool ok = false;
        out.listen_port = listen.toInt(&ok);
        if (!ok || out.listen_port < 0 || out.listen_port > 65535)
            return std::nullopt;
    }
    return out;
}

OscSchemeHandler::OscSchemeHandler()
    : SchemeHandler(QStringLiteral("osc"), QStringLiteral("Open as OSC ports"),
                    QStringLiteral("osc_io_ports/osc.svg")) {}

void OscSchemeHandler::open(const QString& url) {
    auto* c = tuvi::core();
    if (!c)
        return;
    // The bare scheme (the Remote Connector's button) opens an empty module
    // whose screen asks for the target.
    if (url == QLatin1String("osc")) {
        c->spawn_module(QStringLiteral("osc_io_ports"));
        return;
    }
    const auto parsed = parse_osc_url(url);
    if (!parsed) {
        c->log_error(this, QStringLiteral("Not an OSC target: ") + url);
        return;
    }
    open_target(parsed->host, parsed->port, parsed->listen_port);
}

void OscSchemeHandler::ready() {
    SchemeHandler::ready();
    auto* c = tuvi::core();
    if (!c)
        return;
    QString problem;
    const QList<OscTarget> targets = saved_targets::load(&problem);
    if (!problem.isEmpty())
        c->log_error(this, QStringLiteral("OSC targets not restored: ") + problem);
    for (const OscTarget& t : targets)
        open_target(t.host, t.port, t.listen_port, &t);
}

void OscSchemeHandler::open_target(const QString& host, int port, int listen_port,
                                   const OscTarget* saved) {
    auto* c = tuvi::core();
    auto* module = qobject_cast<OscIoPorts*>(c->spawn_module(QStringLiteral("osc_io_ports")));
    if (!module)
        return;
    if (saved)
        module->set_saved_target(*saved);
    if (module->configure(host, port, listen_port))
        c->log_notice(module, QStringLiteral("Sending OSC to %1:%2, listening on UDP port %3")
                                  .arg(host)
                                  .arg(port)
                                  .arg(module->listening_port()));
}

} // namespace osc_io_ports
