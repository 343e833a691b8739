// An OSC target as a person keeps it: opened from the command line, still there
// after Ctrl+Q and a new start, and taking what the peer sends on its screen.
#include "journey_harness.h"
#include "osc_io_ports/osc_peers.h"
#include "support/private_network.h"

#include <QFile>
#include <QtTest>

using namespace journey;

class JourneyOsc : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { JOURNEY_REQUIRE_PRIVATE_NETWORK(); }
    void target_comes_back_after_quit();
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

QTEST_GUILESS_MAIN(JourneyOsc)
#include "tst_journey_osc.moc"
