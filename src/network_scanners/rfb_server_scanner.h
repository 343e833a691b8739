#pragma once

#include "scanner.h"

namespace network_scanners {

// Finds RFB servers: one host scanner (under "hosts", named by its address) for
// 127.0.0.1 and for every host of the local 10.42.0.x and 192.168.x.y networks.
class RfbServerScanner : public Scanner {
    Q_OBJECT
public:
    RfbServerScanner();
    void ready() override;
    QObject* hosts_node() const { return mHosts; }

private:
    QObject* mHosts = nullptr;
};

} // namespace network_scanners
