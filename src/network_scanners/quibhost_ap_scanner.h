#pragma once

#include "discovery.h"
#include "udp_scanner.h"

#include <QHash>
#include <QNetworkAddressEntry>

namespace network_scanners {

// Finds quib host access points: answers each source's first heartbeat on UDP
// port 44000 (discovery_ports()) with a service info request, when the source
// is on one of the device's networks, and reports its service messages, at
// most one per source per MESSAGE_INTERVAL.
class QuibhostApScanner : public UdpScanner {
    Q_OBJECT
  public:
    static constexpr double MESSAGE_INTERVAL = 1.0;

    QuibhostApScanner();
    void ready() override;
    const discovery::SourceSet& known_sources() const { return mSources; }

  protected:
    void handle_datagram(const QByteArray& data, const QHostAddress& address,
                         quint16 port) override;

  private:
    // What a known source sent last.
    struct Source {
        double taken_at = 0.0; // engine time of the last message taken
        bool has_message = false;
        bool has_icon = false;
        QString icon_base64; // the icon text last decoded, and what it gave
        QImage icon;
    };
    void handle_service_message(const QString& text, Source& source, double t,
                                const QHostAddress& address, quint16 port);
    double now() const;

    discovery::SourceSet mSources;
    QHash<QString, Source> mSourceState;
    QList<QNetworkAddressEntry> mNetworks;
    QList<quint16> mOwnPorts;
};

} // namespace network_scanners
