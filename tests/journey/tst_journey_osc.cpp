// An OSC target as a person keeps it: opened from the command line, still there
// after Ctrl+Q and a new start, and taking what the peer sends on its screen.
#include "journey_harness.h"
#include "osc_io_ports/osc_peers.h"
#include "support/core_fixture.h"
#include "support/private_network.h"
#include "support/widget_host_file.h"

#include <QFile>
#include <QtTest>

using namespace journey;

class JourneyOsc : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { JOURNEY_REQUIRE_PRIVATE_NETWORK(); }
    void target_comes_back_after_quit();
    void panel_fader_reaches_oscdump();
};

void JourneyOsc::target_comes_back_after_quit() {
    Xvfb screen;
    QVERIFY2(screen.start(QSize(480, 800)), "Xvfb did not start");
    QTemporaryDir data;
    osc_test::Dump dump;
    const int listen = osc_test::free_udp_port();
    const QString task = QStringLiteral("OSC 127.0.0.1:%1").arg(dump.port);
    const auto has_task = [&](const State& s) { return task_count(s, task) == 1; };
    {
        App app(screen, data.path());
        QVERIFY2(
            app.start({QStringLiteral("osc://127.0.0.1:%1?listen=%2").arg(dump.port).arg(listen)}),
            qPrintable(app.output()));
        QVERIFY2(!app.wait_state(has_task).isEmpty(), qPrintable(describe(app.state())));
        QVERIFY(app.key({QStringLiteral("ctrl+q")}));
        QCOMPARE(app.wait_exit(15000), 0);
    }
    QVERIFY(QFile::exists(data.path() + QStringLiteral("/etc/osc_targets.json")));
    App again(screen, data.path());
    QVERIFY2(again.start(), qPrintable(again.output()));
    QVERIFY2(!again.wait_state(has_task).isEmpty(), qPrintable(describe(again.state())));
    QVERIFY(again.tap_task(task));
    QVERIFY(again.wait_active(task));
    // The same listening port as before: the peer reaches it without a change.
    QVERIFY(osc_test::oscsend(listen, QStringLiteral("/1/fader1"), QStringLiteral("f"),
                              {QStringLiteral("0.5")}));
    QVERIFY2(!again.wait_control({QStringLiteral("/1/fader1"), QStringLiteral("0.5")}).isEmpty(),
             qPrintable(describe(again.state())));
    QVERIFY(again.key({QStringLiteral("ctrl+q")}));
    QCOMPARE(again.wait_exit(15000), 0);
}

void JourneyOsc::panel_fader_reaches_oscdump() {
    // Saved state as an earlier run leaves it: a panel with a fader that fills it,
    // the fader's value wired to an OSC address, and the OSC target.
    Xvfb screen;
    QVERIFY2(screen.start(QSize(480, 800)), "Xvfb did not start");
    QTemporaryDir data;
    osc_test::Dump dump;
    const int listen = osc_test::free_udp_port();
    const QString d = data.path();
    const QString osc_port = QStringLiteral("osc/127.0.0.1_%1/1/fader1").arg(dump.port);
    tuvi_test::CoreFixture::write_file(
        d + QStringLiteral("/etc/widget_panels.conf"),
        R"({"version":0,"panels":[{"id":"1","label":"Widget Panel 1"}]})");
    tuvi_test::CoreFixture::write_file(
        d + QStringLiteral("/etc/widget_panels.d/widget_panel_1.conf"),
        tuvi_test::panel_file({tuvi_test::entry(0, 0, 400, 700, QStringLiteral("Fader 1"),
                                                QStringLiteral("oru_widgets.fader_widget"), 0,
                                                QStringLiteral("{}"))}));
    tuvi_test::CoreFixture::write_file(
        d + QStringLiteral("/etc/io_ports_connector.conf"),
        QStringLiteral(
            R"({"version":0,"connections":[{"output":"tuvi/widget_panel_1/Fader 1/value",)"
            R"("input":"%1"}]})")
            .arg(osc_port)
            .toUtf8());
    tuvi_test::CoreFixture::write_file(
        d + QStringLiteral("/etc/osc_targets.json"),
        QStringLiteral(R"({"version":0,"targets":[{"host":"127.0.0.1","port":%1,"listen":%2}]})")
            .arg(dump.port)
            .arg(listen)
            .toUtf8());
    App app(screen, d);
    QVERIFY2(app.start(), qPrintable(app.output()));
    const QString task = QStringLiteral("OSC 127.0.0.1:%1").arg(dump.port);
    QVERIFY2(!app.wait_state([&](const State& s) { return task_count(s, task) == 1; }).isEmpty(),
             qPrintable(describe(app.state())));
    QVERIFY(app.tap_task(QStringLiteral("Widget Panel 1")));
    QVERIFY(app.wait_active(QStringLiteral("Widget Panel 1")));
    // The peer makes the address known; the saved connection then takes the fader's value.
    QVERIFY(osc_test::oscsend(listen, QStringLiteral("/1/fader1"), QStringLiteral("f"),
                              {QStringLiteral("0.25")}));
    QTest::qWait(500);
    const int before = dump.lines_of(QStringLiteral("/1/fader1")).size();
    QVERIFY(app.drag(QPoint(240, 700), QPoint(240, 250)));
    QTRY_VERIFY2_WITH_TIMEOUT(dump.lines_of(QStringLiteral("/1/fader1")).size() > before + 1,
                              qPrintable(dump.lines().join(u',') + describe(app.state())), 10000);
    const QStringList lines = dump.lines_of(QStringLiteral("/1/fader1"));
    qInfo().noquote() << "oscdump:" << lines.join(QStringLiteral(" | "));
    for (const QString& l : lines)
        QVERIFY2(l.startsWith(QStringLiteral("/1/fader1 f ")), qPrintable(l));
    // Dragged up: the value rose.
    QVERIFY2(lines.last().mid(12).toDouble() > lines[before].mid(12).toDouble(),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(app.key({QStringLiteral("ctrl+q")}));
    QCOMPARE(app.wait_exit(15000), 0);
}

QTEST_GUILESS_MAIN(JourneyOsc)
#include "tst_journey_osc.moc"
