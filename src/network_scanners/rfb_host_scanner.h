#pragma once

#include "tcp_port_tester.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

namespace network_scanners {

class ProbeMemory;

// Probes the ports 5900, 5901, ... of one host, one after another, and emits a
// record for every open port. With a probe memory, a port whose server answered
// lately is reported from it without a probe, and one the scan has looked at
// already is passed over.
class RfbHostScanner : public QObject {
    Q_OBJECT
public:
    RfbHostScanner();

    // The memory outlives the host scanner; null: every port is probed.
    void set_probe_memory(ProbeMemory* memory) { mMemory = memory; }

    void scan_host(const QString& address);
    // Ends probing: the current attempt is dropped and no further port is tested.
    void stop();
    QString address() const { return mAddress; }
    // The port being tested, or 0 when probing has ended.
    int current_port() const { return mTester && !mTester->failed() && !mDone ? mPort : 0; }

signals:
    void service_discovered(const QVariantMap& record);
    // The tester could not start an attempt; probing of this host has ended.
    void probe_failed(const QString& text);

private:
    void next_port(int port);
    // Tests the first port from `port` on that the memory does not settle.
    void probe_from(int port);

    QString mAddress;
    int mPort = 0;
    bool mDone = false;
    bool mFailed = false;
    QPointer<TcpPortTester> mTester;
    ProbeMemory* mMemory = nullptr;
    QImage mIcon;
};

} // namespace network_scanners
