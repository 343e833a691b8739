// The host info service: the built-in table and unknown hosts.
#include "support/core_fixture.h"
#include "platform/icons.h"
#include "platform/node.h"
#include "platform/resource_tree.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/tuvi.h"

#include <QtTest>

using tuvi::services::HostInfoService;

class TstHostInfoService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        platform::ResourceTree::set_root(qEnvironmentVariable("TUVI_TEST_SOURCE_DIR") + QStringLiteral("/resources"));
    }
    void built_in_table();
    void unknown_hosts_data();
    void unknown_hosts();
    void malformed_rows_left_out();
    void rejected_table_says_why_data();
    void rejected_table_says_why();
    void present_from_start_up();
};

void TstHostInfoService::built_in_table() {
    HostInfoService service;
    QCOMPARE(service.objectName(), QStringLiteral("host_info_service"));
    QVERIFY(service.row_count() > 0);
    QCOMPARE(service.get_host_name(QStringLiteral("127.0.0.1")), QStringLiteral("This Device"));
    QCOMPARE(service.get_host_color(QStringLiteral("10.42.0.1")), QColor::fromRgbF(0.45f, 0.9f, 0.5f));
    const QImage icon = service.get_host_icon(QStringLiteral("192.168.1.1"));
    QVERIFY(!icon.isNull());
    QCOMPARE(icon, platform::load_icon(QStringLiteral("tuvi/services/host_info_service/icons/router.svg")));
}

void TstHostInfoService::unknown_hosts_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("unlisted") << QStringLiteral("192.168.1.77");
    QTest::newRow("a host name") << QStringLiteral("den-pi");
    QTest::newRow("empty") << QString();
    QTest::newRow("near a listed one") << QStringLiteral("127.0.0.1 ");
}

void TstHostInfoService::unknown_hosts() {
    QFETCH(QString, address);
    HostInfoService service;
    QCOMPARE(service.get_host_name(address), address);
    QCOMPARE(service.get_host_color(address), QColor::fromRgbF(1, 1, 1));
    const QImage icon = service.get_host_icon(address, 24);
    QCOMPARE(icon.size(), QSize(24, 24));
    QCOMPARE(icon, platform::load_icon(QStringLiteral("tuvi/services/host_info_service/icons/unknown.svg"), 24));
}

void TstHostInfoService::malformed_rows_left_out() {
    HostInfoService service;
    QVERIFY(service.load_table(R"({"version": 0, "hosts": [
        {"address": "10.1.1.1", "name": "Good", "icon": "icons/computer.svg", "color": [0, 2, -1]},
        {"address": "10.1.1", "name": "Short address", "icon": "i.svg", "color": [0, 0, 0]},
        {"address": "010.1.1.2", "name": "Not exact text", "icon": "i.svg", "color": [0, 0, 0]},
        {"address": "10.1.1.3", "name": "", "icon": "i.svg", "color": [0, 0, 0]},
        {"address": "10.1.1.4", "name": "No colour", "icon": "i.svg"},
        {"address": "10.1.1.5", "name": "Text colour", "icon": "i.svg", "color": ["r", 0, 0]}
    ]})"));
    QCOMPARE(service.row_count(), 1);
    QCOMPARE(service.get_host_name(QStringLiteral("10.1.1.1")), QStringLiteral("Good"));
    QCOMPARE(service.get_host_color(QStringLiteral("10.1.1.1")), QColor::fromRgbF(0, 1, 0)); // clamped
    QCOMPARE(service.get_host_name(QStringLiteral("10.1.1.4")), QStringLiteral("10.1.1.4"));
    // Not a table of version 0: the old rows stay.
    QVERIFY(!service.load_table(R"({"version": 1, "hosts": []})"));
    QVERIFY(!service.load_table("not json"));
    QCOMPARE(service.row_count(), 1);
}

void TstHostInfoService::rejected_table_says_why_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("problem");
    QTest::newRow("not json") << QByteArray("not json") << QStringLiteral("illegal value at offset 1");
    QTest::newRow("a list") << QByteArray("[]") << QStringLiteral("not a JSON object");
    QTest::newRow("no version") << QByteArray(R"({"hosts": []})") << QStringLiteral("no version number");
    QTest::newRow("version 1") << QByteArray(R"({"version": 1, "hosts": []})") << QStringLiteral("version 1");
    QTest::newRow("too large") << QByteArray(R"({"version": 0, "hosts": [], "x": ")") +
                                      QByteArray(1024 * 1024, 'x') + QByteArray("\"}")
                               << QStringLiteral("larger than 1048576 bytes");
}

void TstHostInfoService::rejected_table_says_why() {
    QFETCH(QByteArray, json);
    QFETCH(QString, problem);
    HostInfoService service;
    const int rows = service.row_count();
    QString why;
    QVERIFY(!service.load_table(json, &why));
    QVERIFY2(why.endsWith(problem), qPrintable(why));
    QCOMPARE(service.row_count(), rows);
}

void TstHostInfoService::present_from_start_up() {
    tuvi::services::register_scenes();
    tuvi_test::CoreFixture f(tuvi_test::source_path(QStringLiteral("resources")), false);
    auto* service = qobject_cast<HostInfoService*>(f.core()->get_service(QStringLiteral("host_info_service")));
    QVERIFY(service); // before the core is ready
    QCOMPARE(platform::absolute_path(service), QStringLiteral("/root/tuvi/services/host_info_service"));
    QCOMPARE(service->get_host_name(QStringLiteral("127.0.0.1")), QStringLiteral("This Device"));
}

QTEST_MAIN(TstHostInfoService)
#include "tst_host_info_service.moc"
