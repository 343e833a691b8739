#include "quibhost_ap_scanner.h"

#include "local_addresses.h"
#include "platform/engine.h"

#include <QElapsedTimer>

namespace network_scanners {

QuibhostApScanner::QuibhostApScanner() : UdpScanner(discovery_ports().quib_ap) {
    setObjectName(QStringLiteral("quibhost_ap_scanner"));
}

void QuibhostApScanner::ready() {
    mNetworks = local_networks();
    UdpScanner::ready();
    // A reply to a scanner's own port would come back as a message of its own.
    const DiscoveryPorts ports = discovery_ports();
    mOwnPorts.clear();
    for (quint16 p : {ports.quib_ap, ports.vjoy_server, port()})
        if (p != 0 && !mOwnPorts.contains(p))
            mOwnPorts << p;
}

double QuibhostApScanner::now() const {
    if (auto* engine = platform::Engine::instance())
        return engine->now();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return double(clock.nsecsElapsed()) / 1e9;
}

void QuibhostApScanner::handle_datagram(const QByteArray& data, const QHostAddress& address,
                                        quint16 port) {
    const QString id = discovery::source_id(address, port);
    if (!mSources.contains(id)) {
        const QString text = discovery::datagram_text(data);
        // Replies go only to a host of a local network, once; a full set answers no one new.
        if (!discovery::is_heartbeat(text) ||
            !discovery::is_reply_target_allowed(address, port, mNetworks, mOwnPorts) ||
            !mSources.insert(id))
            return;
        const QList<QByteArray> reply = discovery::heartbeat_reply();
        for (const QByteArray& datagram : reply)
            send_datagram(datagram, address, port);
        return;
    }
    // Within a second of a source's last message taken, nothing of it is read.
    Source& source = mSourceState[id]; // known sources only: bounded with them
    const double t = now();
    if (source.has_message && t - source.taken_at < MESSAGE_INTERVAL)
        return;
    const QString text = discovery::datagram_text(data);
    if (discovery::is_service_message(text))
        handle_service_message(text, source, t, address, port);
}

void QuibhostApScanner::handle_service_message(const QString& text, Source& source, double t,
                                               const QHostAddress& address, quint16 port) {
    source.has_message = true;
    source.taken_at = t;
    const discovery::ServiceInfo info = discovery::parse_service_message(text);
    QImage icon;
    if (info.has_icon) {
        // An icon is decoded (and a bad one logged) only when its text changed.
        if (!source.has_icon || source.icon_base64 != info.icon_base64) {
            source.has_icon = true;
            source.icon_base64 = info.icon_base64;
            const auto decoded = discovery::decode_icon(info.icon_base64);
            source.icon = decoded ? *decoded : QImage();
            if (!decoded)
                log_error(this, QStringLiteral("unable to decode icon"));
        }
        icon = source.icon;
    }
    emit service_discovered(
        discovery::quib_ap_record(discovery::address_text(address), port, info, icon));
}

} // namespace network_scanners
