#pragma once

#include "scanner.h"

#include <QStringList>
#include <memory>

namespace platform {
class Timer;
}

namespace network_scanners {

class ProbeMemory;

// Finds RFB servers: one host scanner (under "hosts", named by its address) for
// 127.0.0.1 and for every host of the local 10.42.0.x and 192.168.x.y networks.
// The host scanners start in batches spread over one port check interval, so
// their connection attempts do not all fall into the same frame. The first
// probe that cannot start (no socket left, no route) is logged; later ones of
// the same scan are not.
class RfbServerScanner : public Scanner {
    Q_OBJECT
public:
    static constexpr int HOSTS_PER_BATCH = 32;
    static constexpr int BATCHES_PER_INTERVAL = 8;

    RfbServerScanner();
    ~RfbServerScanner() override;
    void ready() override;
    void halt() override;
    QObject* hosts_node() const { return mHosts; }
    // Host scanners not started yet.
    int pending_hosts() const { return int(mPending.size()); }
    // Null until ready.
    ProbeMemory* probe_memory() const { return mMemory.get(); }

private:
    void start_batch();
    void on_probe_failed(const QString& text);

    QObject* mHosts = nullptr;
    std::unique_ptr<ProbeMemory> mMemory;
    platform::Timer* mStartHostsTimer = nullptr;
    QObjectList mPending;
    bool mFailureLogged = false;
};

} // namespace network_scanners
