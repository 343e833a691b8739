// The scanner service: discovery of scanners through ".info" files and the scan life cycle.
#include "support/core_fixture.h"
#include "network_scanners/network_scanner_service.h"
#include "network_scanners/network_scanners.h"
#include "network_scanners/scanner.h"
#include "platform/scene_registry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using network_scanners::NetworkScannerService;

namespace {

// A scanner that reports what a test tells it to.
class FakeScanner : public network_scanners::Scanner {
    Q_OBJECT
public:
    static inline QList<QPointer<FakeScanner>> instances;
    FakeScanner() { instances << this; }
    void ready() override { started = true; }
    void halt() override { halted = true; }
    // Touches the scanner after the signal, as real scanners do.
    void report(const QString& url) {
        emit service_discovered({{QStringLiteral("url"), url}});
        ++reports;
    }
    bool started = false;
    bool halted = false;
    int reports = 0;
};

const QString FAKE_A = QStringLiteral("test/fake_a");
const QString FAKE_B = QStringLiteral("test/fake_b");
const QString BROKEN = QStringLiteral("test/broken");

} // namespace

class TstNetworkScannerService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { FakeScanner::instances.clear(); }
    void finds_scanners_in_info_files();
    void unreadable_info_file_is_logged_and_skipped();
    void add_and_remove_keep_paths_unique();
    void scan_life_cycle();
    void scan_without_scanners_ends_at_once_data();
    void scan_without_scanners_ends_at_once();
    void abort_timer_ends_scan();
    void stop_from_a_record_listener();
    void service_destroyed_from_a_record_listener();
    void service_destroyed_mid_scan();
    void service_from_the_real_resources();
};

void TstNetworkScannerService::initTestCase() {
    network_scanners::register_scenes();
    platform::register_scene<FakeScanner>(FAKE_A);
    platform::register_scene<FakeScanner>(FAKE_B);
    platform::SceneRegistry::add(BROKEN, [] { return static_cast<QObject*>(nullptr); });
}

void TstNetworkScannerService::finds_scanners_in_info_files() {
    tuvi_test::CoreFixture f({}, false);
    const QString dir = f.resource_dir();
    f.write_file(dir + QStringLiteral("net/default_path.info"), "[network_scanner]\n");
    f.write_file(dir + QStringLiteral("net/sub/explicit.info"), "[network_scanner]\npath=test/fake_a\n");
    f.write_file(dir + QStringLiteral("net/rooted.info"), "[network_scanner]\npath=/test/fake_b\n");
    f.write_file(dir + QStringLiteral("net/module_only.info"), "[module]\npath=x\n");
    f.write_file(dir + QStringLiteral("net/.hidden.info"), "[network_scanner]\npath=test/hidden\n");
    NetworkScannerService service;
    QStringList found = service.find_network_scanners();
    found.sort();
    QCOMPARE(found, (QStringList{QStringLiteral("net/default_path"), FAKE_A, FAKE_B}));
    service.ready();
    QCOMPARE(service.scanner_paths().size(), 3);
    QVERIFY(f.log_texts().isEmpty());
}

void TstNetworkScannerService::unreadable_info_file_is_logged_and_skipped() {
    tuvi_test::CoreFixture f({}, false);
    const QString bad = f.resource_dir() + QStringLiteral("bad.info");
    f.write_file(bad, "[network_scanner\npath=x\n");
    f.write_file(f.resource_dir() + QStringLiteral("good.info"), "[network_scanner]\npath=test/fake_a\n");
    NetworkScannerService service;
    QCOMPARE(service.find_network_scanners(), QStringList{FAKE_A});
    QCOMPARE(f.log_texts(), QStringList{QStringLiteral("Error reading info file ") + bad + QStringLiteral(": syntax error at line 1")});
    QCOMPARE(f.log().first().source, &service);
}

void TstNetworkScannerService::add_and_remove_keep_paths_unique() {
    NetworkScannerService service;
    service.add_scanner(FAKE_A);
    service.add_scanner(FAKE_B);
    service.add_scanner(FAKE_A);
    QCOMPARE(service.scanner_paths(), (QStringList{FAKE_A, FAKE_B}));
    service.remove_scanner(FAKE_A);
    service.remove_scanner(QStringLiteral("test/never_added"));
    QCOMPARE(service.scanner_paths(), QStringList{FAKE_B});
}

void TstNetworkScannerService::scan_life_cycle() {
    tuvi_test::CoreFixture f;
    NetworkScannerService service;
    service.ready();
    service.add_scanner(FAKE_A);
    service.add_scanner(BROKEN);
    service.add_scanner(FAKE_B);
    QSignalSpy started(&service, &NetworkScannerService::scan_started);
    QSignalSpy discovered(&service, &NetworkScannerService::service_discovered);
    QSignalSpy finished(&service, &NetworkScannerService::scan_finished);

    service.start_scan();
    QCOMPARE(started.count(), 1);
    QVERIFY(service.is_scanning());
    QCOMPARE(FakeScanner::instances.size(), 2); // the broken scene is left out
    QCOMPARE(service.scanners_node()->children().size(), 2);
    for (const auto& s : std::as_const(FakeScanner::instances)) {
        QVERIFY(s->started);
        QCOMPARE(s->parent(), service.scanners_node());
    }
    QVERIFY(!service.abort_scan_timer()->is_stopped());

    FakeScanner::instances[1]->report(QStringLiteral("rfb://x:1"));
    QCOMPARE(discovered.count(), 1);
    QCOMPARE(discovered[0][0].toMap().value(QStringLiteral("url")).toString(), QStringLiteral("rfb://x:1"));

    service.start_scan(); // running: nothing happens
    QCOMPARE(started.count(), 1);
    QCOMPARE(FakeScanner::instances.size(), 2);

    service.stop_scan();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!service.is_scanning());
    QVERIFY(service.abort_scan_timer()->is_stopped());
    QVERIFY(service.scanners_node()->children().isEmpty());
    QVERIFY(!FakeScanner::instances[0] && !FakeScanner::instances[1]);

    // A new scan gets new scanner instances.
    service.start_scan();
    QCOMPARE(started.count(), 2);
    QCOMPARE(FakeScanner::instances.size(), 4);
    service.stop_scan();
}

void TstNetworkScannerService::scan_without_scanners_ends_at_once_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("none listed") << QStringList();
    QTest::newRow("none can be instanced") << QStringList{BROKEN, QStringLiteral("test/unknown")};
}

void TstNetworkScannerService::scan_without_scanners_ends_at_once() {
    QFETCH(QStringList, paths);
    tuvi_test::CoreFixture f;
    NetworkScannerService service;
    service.ready();
    for (const QString& p : paths)
        service.add_scanner(p);
    QSignalSpy started(&service, &NetworkScannerService::scan_started);
    QSignalSpy finished(&service, &NetworkScannerService::scan_finished);
    service.start_scan();
    QCOMPARE(started.count(), 0);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!service.is_scanning());
    QVERIFY(service.abort_scan_timer()->is_stopped());
}

void TstNetworkScannerService::abort_timer_ends_scan() {
    tuvi_test::CoreFixture f;
    NetworkScannerService service;
    service.ready();
    service.add_scanner(FAKE_A);
    QSignalSpy finished(&service, &NetworkScannerService::scan_finished);
    service.start_scan();
    f.engine().advance(NetworkScannerService::SCAN_DURATION - 0.1);
    QCOMPARE(finished.count(), 0);
    QVERIFY(service.is_scanning());
    f.engine().advance(0.2);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!service.is_scanning());
    QVERIFY(!FakeScanner::instances[0]);
    f.engine().advance(NetworkScannerService::SCAN_DURATION * 2); // one-shot
    QCOMPARE(finished.count(), 1);
}

void TstNetworkScannerService::stop_from_a_record_listener() {
    tuvi_test::CoreFixture f;
    NetworkScannerService service;
    service.ready();
    service.add_scanner(FAKE_A);
    QSignalSpy finished(&service, &NetworkScannerService::scan_finished);
    connect(&service, &NetworkScannerService::service_discovered, &service,
            [&service] { service.stop_scan(); });
    service.start_scan();
    QPointer<FakeScanner> scanner = FakeScanner::instances[0];
    scanner->report(QStringLiteral("a")); // stops the scan from inside the scanner's own signal
    QCOMPARE(finished.count(), 1);
    QVERIFY(service.scanners_node()->children().isEmpty());
    QVERIFY(scanner);                 // still running its own code
    QVERIFY(scanner->halted);         // but its sockets and timers stop now
    QCOMPARE(scanner->reports, 1);
    scanner->report(QStringLiteral("b")); // no longer passed on
    f.engine().flush_end_of_frame();
    QVERIFY(!scanner);
    QCOMPARE(finished.count(), 1);
}

void TstNetworkScannerService::service_destroyed_from_a_record_listener() {
    tuvi_test::CoreFixture f;
    auto* service = new NetworkScannerService;
    service->ready();
    service->add_scanner(FAKE_A);
    service->add_scanner(FAKE_B);
    int seen = 0;
    connect(service, &NetworkScannerService::service_discovered, service, [&] {
        ++seen;
        delete service;
    });
    service->start_scan();
    QPointer<FakeScanner> a = FakeScanner::instances[0];
    QPointer<FakeScanner> b = FakeScanner::instances[1];
    a->report(QStringLiteral("a"));
    QCOMPARE(seen, 1);
    QVERIFY(a && a->halted && b && b->halted);
    QCOMPARE(a->reports, 1); // returned into the scanner safely
    a->report(QStringLiteral("b"));
    QCOMPARE(seen, 1);
    f.engine().flush_end_of_frame();
    QVERIFY(!a && !b);
}

void TstNetworkScannerService::service_destroyed_mid_scan() {
    tuvi_test::CoreFixture f;
    auto service = std::make_unique<NetworkScannerService>();
    service->ready();
    service->add_scanner(FAKE_A);
    service->start_scan();
    QPointer<FakeScanner> a = FakeScanner::instances[0];
    QVERIFY(a);
    service.reset();
    QVERIFY(!a);
    f.engine().advance(NetworkScannerService::SCAN_DURATION * 2); // the abort timer went with it
}

void TstNetworkScannerService::service_from_the_real_resources() {
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")));
    auto* service = qobject_cast<NetworkScannerService*>(
        f.core()->get_service(QStringLiteral("network_scanner_service")));
    QVERIFY(service);
    QStringList paths = service->scanner_paths();
    paths.sort();
    QCOMPARE(paths, (QStringList{network_scanners::scenes::QUIBHOST_AP_SCANNER,
                                 network_scanners::scenes::RFB_SERVER_SCANNER,
                                 network_scanners::scenes::VJOY_SERVER_SCANNER}));
    QCOMPARE(service->abort_scan_timer()->objectName(), QStringLiteral("abort_scan_timer"));
    QVERIFY(!f.log_texts().contains(QStringLiteral("Unable to add network scanner service")));
    for (const QString& text : f.log_texts())
        QVERIFY2(!text.startsWith(QLatin1String("Error reading info file")), qPrintable(text));
}

QTEST_MAIN(TstNetworkScannerService)
#include "tst_network_scanner_service.moc"
