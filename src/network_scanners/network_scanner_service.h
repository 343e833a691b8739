#pragma once

#include "platform/node.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace platform {
class Timer;
}

namespace network_scanners {

// Runs one instance of every known scanner per scan and passes their records on.
// Idle or scanning; the abort timer ends a scan after SCAN_DURATION seconds.
class NetworkScannerService : public QObject, public platform::Node {
    Q_OBJECT
public:
    static constexpr double SCAN_DURATION = 10.0;

    NetworkScannerService();
    ~NetworkScannerService() override;

    // Adds every scanner that the resource tree's ".info" files describe.
    void ready() override;

    // Scanner paths of the ".info" files with a [network_scanner] section.
    QStringList find_network_scanners();
    void add_scanner(const QString& path);
    void remove_scanner(const QString& path);
    QStringList scanner_paths() const { return mScannerPaths; }

    bool is_scanning() const { return mScanning; }
    void start_scan();
    void stop_scan();

    QObject* scanners_node() const { return mScanners; }
    platform::Timer* abort_scan_timer() const { return mAbortScanTimer; }

signals:
    void scan_started();
    void service_discovered(const QVariantMap& record);
    void scan_finished();

private slots:
    void _on_service_discovered(const QVariantMap& record);

private:
    void destroy_scanners();

    QStringList mScannerPaths;
    bool mScanning = false;
    int mForwarding = 0; // depth of record forwarding in progress
    QObject* mScanners = nullptr;
    platform::Timer* mAbortScanTimer = nullptr;
};

} // namespace network_scanners
