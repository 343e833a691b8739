#include "quibhost_ap_scanner.h"

#include "local_addresses.h"

#include <QUdpSocket>

namespace network_scanners {

QuibhostApScanner::QuibhostApScanner() : UdpScanner(discovery::QUIB_AP_PORT) {
    setObjectName(QStringLiteral("quibhost_ap_scanner"));
}

void QuibhostApScanner::ready() {
    mBroadcasts = local_broadcast_addresses();
    UdpScanner::ready();
}

void QuibhostApScanner::handle_datagram(const QByteArray& data, const QHostAddress& address, quint16 port) {
    const QString text = discovery::datagram_text(data);
    const QString id = discovery::source_id(address, port);
    if (!mSources.contains(id)) {
        // Replies go only to a unicast source, once; a full set answers no one new.
        if (!discovery::is_heartbeat(text) || !discovery::is_reply_target_allowed(address, port, mBroadcasts) ||
            !mSources.insert(id))
            return;
        const QList<QByteArray> reply = discovery::heartbeat_reply();
        for (const QByteArray& datagram : reply)
            socket()->writeDatagram(datagram, address, port);
        return;
    }
    if (!discovery::is_service_message(text))
        return;
    const discovery::ServiceInfo info = discovery::parse_service_message(text);
    QImage icon;
    if (info.has_icon) {
        if (const auto decoded = discovery::decode_icon(info.icon_base64))
            icon = *decoded;
        else
            log_error(this, QStringLiteral("unable to decode icon"));
    }
    emit service_discovered(discovery::quib_ap_record(discovery::address_text(address), port, info, icon));
}

} // namespace network_scanners
