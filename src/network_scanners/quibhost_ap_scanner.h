#pragma once

#include "discovery.h"
#include "udp_scanner.h"

namespace network_scanners {

// Finds quib host access points: answers each source's first heartbeat on UDP
// port 44000 with a service info request and reports its service messages.
class QuibhostApScanner : public UdpScanner {
    Q_OBJECT
public:
    QuibhostApScanner();
    void ready() override;
    const discovery::SourceSet& known_sources() const { return mSources; }

protected:
    void handle_datagram(const QByteArray& data, const QHostAddress& address, quint16 port) override;

private:
    discovery::SourceSet mSources;
    QList<QHostAddress> mBroadcasts;
};

} // namespace network_scanners
