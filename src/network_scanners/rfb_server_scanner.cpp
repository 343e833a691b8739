#include "rfb_server_scanner.h"

#include "discovery.h"
#include "local_addresses.h"
#include "platform/engine.h"
#include "probe_memory.h"
#include "rfb_host_scanner.h"

namespace network_scanners {

RfbServerScanner::RfbServerScanner() {
    setObjectName(QStringLiteral("rfb_server_scanner"));
    mHosts = new QObject(this);
    mHosts->setObjectName(QStringLiteral("hosts"));
    mStartHostsTimer =
        new platform::Timer(TcpPortTester::CHECK_INTERVAL / BATCHES_PER_INTERVAL, false, this);
    mStartHostsTimer->setObjectName(QStringLiteral("start_hosts_timer"));
    connect(mStartHostsTimer, &platform::Timer::timeout, this, &RfbServerScanner::start_batch);
}

RfbServerScanner::~RfbServerScanner() {
    // The host scanners use the memory to their end.
    delete mHosts;
    mHosts = nullptr;
}

void RfbServerScanner::ready() {
    mMemory = std::make_unique<ProbeMemory>(ProbeMemory::default_path(), probe_clock());
    const QStringList hosts = discovery::rfb_scan_hosts(local_addresses());
    for (const QString& address : hosts) {
        auto* host = new RfbHostScanner;
        host->set_probe_memory(mMemory.get());
        host->setObjectName(address);
        host->setParent(mHosts);
        connect(host, &RfbHostScanner::service_discovered, this, &Scanner::service_discovered);
        connect(host, &RfbHostScanner::probe_failed, this, &RfbServerScanner::on_probe_failed);
        mPending << host;
    }
    start_batch();
    if (!mPending.isEmpty())
        mStartHostsTimer->start();
}

void RfbServerScanner::halt() {
    mStartHostsTimer->stop();
    mPending.clear();
    const QList<RfbHostScanner*> hosts = mHosts->findChildren<RfbHostScanner*>(Qt::FindDirectChildrenOnly);
    for (RfbHostScanner* host : hosts)
        host->stop();
}

void RfbServerScanner::start_batch() {
    const int n = std::min<int>(HOSTS_PER_BATCH, int(mPending.size()));
    const QObjectList batch = mPending.mid(0, n);
    mPending.remove(0, n);
    if (mPending.isEmpty())
        mStartHostsTimer->stop();
    for (QObject* obj : batch) {
        auto* host = static_cast<RfbHostScanner*>(obj);
        host->scan_host(host->objectName());
    }
}

void RfbServerScanner::on_probe_failed(const QString& text) {
    if (mFailureLogged)
        return;
    mFailureLogged = true;
    log_error(this, text);
}

} // namespace network_scanners
