#pragma once

#include "discovery.h"
#include "udp_scanner.h"

#include <QImage>

namespace network_scanners {

// Finds vJoy feeder servers by their announcements on UDP port 44001
// (discovery_ports()). Only the
// first announcement of each source in a scan is handled.
class VjoyServerScanner : public UdpScanner {
    Q_OBJECT
  public:
    VjoyServerScanner();
    const discovery::SourceSet& known_sources() const { return mSources; }

  protected:
    void handle_datagram(const QByteArray& data, const QHostAddress& address,
                         quint16 port) override;

  private:
    discovery::SourceSet mSources;
    QImage mIcon;
};

} // namespace network_scanners
