#include "network_scanner_service.h"

#include "platform/end.h"
#include "platform/engine.h"
#include "platform/info_file.h"
#include "platform/resource_tree.h"
#include "platform/scene_registry.h"
#include "rlib/rlib.h"
#include "scanner.h"
#include "tuvi/info_files.h"
#include "tuvi/tuvi.h"

#include <QMetaMethod>
#include <QPointer>

namespace network_scanners {

NetworkScannerService::NetworkScannerService() {
    setObjectName(QStringLiteral("network_scanner_service"));
    mScanners = new QObject(this);
    mScanners->setObjectName(QStringLiteral("scanners"));
    mAbortScanTimer = new platform::Timer(SCAN_DURATION, true, this);
    mAbortScanTimer->setObjectName(QStringLiteral("abort_scan_timer"));
}

NetworkScannerService::~NetworkScannerService() {
    // Scanners go first, while the service can still be disconnected from them.
    destroy_scanners();
    delete mScanners;
    mScanners = nullptr;
}

void NetworkScannerService::ready() {
    const QStringList paths = find_network_scanners();
    for (const QString& path : paths)
        add_scanner(path);
    connect(mAbortScanTimer, &platform::Timer::timeout, this, &NetworkScannerService::stop_scan,
            Qt::UniqueConnection);
}

QStringList NetworkScannerService::find_network_scanners() {
    QStringList out;
    const QString section = QStringLiteral("network_scanner");
    tuvi::for_each_info_file(this, [&](const QString& file, const platform::InfoFile& info) {
        if (info.has_section(section))
            out << tuvi::section_scene_path(file, info, section);
    });
    return out;
}

void NetworkScannerService::add_scanner(const QString& path) {
    if (!mScannerPaths.contains(path))
        mScannerPaths << path;
}

void NetworkScannerService::remove_scanner(const QString& path) { mScannerPaths.removeAll(path); }

void NetworkScannerService::start_scan() {
    if (mScanning)
        return;
    static const QMetaMethod forward =
        staticMetaObject.method(staticMetaObject.indexOfSlot("_on_service_discovered(QVariantMap)"));
    int started = 0;
    for (const QString& path : std::as_const(mScannerPaths)) {
        QObject* scanner = platform::SceneRegistry::instance(path);
        if (!scanner)
            continue;
        const QMetaObject* meta = scanner->metaObject();
        const int signal = meta->indexOfSignal("service_discovered(QVariantMap)");
        if (signal >= 0)
            connect(scanner, meta->method(signal), this, forward);
        scanner->setParent(mScanners);
        platform::make_ready(scanner);
        ++started;
    }
    if (started == 0) {
        stop_scan();
        return;
    }
    mAbortScanTimer->start(SCAN_DURATION);
    mScanning = true;
    emit scan_started();
}

void NetworkScannerService::stop_scan() {
    destroy_scanners();
    mAbortScanTimer->stop();
    mScanning = false;
    emit scan_finished();
}

void NetworkScannerService::destroy_scanners() {
    const QObjectList scanners = mScanners->children();
    for (QObject* s : scanners) {
        disconnect(s, nullptr, this, nullptr);
        // A scanner whose record is being passed on is still running its own code:
        // it stops now and goes at the end of the frame.
        if (mForwarding > 0) {
            qCDebug(lc_scanners) << "scanner ended while its record is passed on:" << s->objectName();
            platform::end(s);
        } else {
            delete s;
        }
    }
}

void NetworkScannerService::_on_service_discovered(const QVariantMap& record) {
    QPointer<NetworkScannerService> self(this);
    ++mForwarding;
    emit service_discovered(record);
    if (self) // a listener may destroy the service
        --mForwarding;
}

} // namespace network_scanners
