// Opening remote desktops as a person does: from the connector's Found list and
// from its Recent list, twice in a row, and the texts a refused and a lost
// connection show. The peer is a real Xtigervnc on loopback whose desktop has a
// colour of its own, so the screen shows whether the desktop came up.
#include "journey_harness.h"
#include "support/private_network.h"
#include "support/xtigervnc_server.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QtTest>

using namespace journey;

namespace {

const QString VNC_TASK = QStringLiteral("VNC 127.0.0.1");
const QString CONNECTOR = QStringLiteral("Remote Connector");
// The remote desktop's colour: found nowhere in tuvi's own look.
const QColor DESK_COLOUR(0x20, 0xd0, 0x40);

// A port from 5900 on that nothing listens on now, so the start-up scan (which
// probes 5900, 5901, ... in turn) reaches it at once.
int free_rfb_port() {
    for (int port = 5900; port < 5930; ++port) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(port)))
            return port;
    }
    return -1;
}

void add_sizes() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("480x800") << QSize(480, 800);
    QTest::newRow("1280x800") << QSize(1280, 800);
}

} // namespace

class JourneyConnect : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void open_from_found_twice_data() { add_sizes(); }
    void open_from_found_twice();
    void open_from_recent_twice_data() { add_sizes(); }
    void open_from_recent_twice();
    void refused_connection_says_so_data() { add_sizes(); }
    void refused_connection_says_so();
    void lost_connection_says_so_data() { add_sizes(); }
    void lost_connection_says_so();

  private:
    // A coloured Xtigervnc desktop on the port (0: any free one).
    bool start_desk(int port);
    // True once the desktop's colour covers part of the shown window.
    bool desk_shown(App& app, int ms = 15000, const QString& task = VNC_TASK);
    // second_task: the name of the desktop task that open_again opens.
    bool open_twice_check(App& app, const std::function<bool()>& open_again,
                          const QString& second_task = VNC_TASK);
    QString url() const { return QStringLiteral("rfb://127.0.0.1::%1").arg(mDesk->port()); }

    std::unique_ptr<Xvfb> mScreen;
    std::unique_ptr<tuvi_test::XtigervncServer> mDesk;
    std::unique_ptr<QTemporaryDir> mData;
};

void JourneyConnect::initTestCase() {
    JOURNEY_REQUIRE_PRIVATE_NETWORK();
}

void JourneyConnect::init() {
    QFETCH(QSize, screen);
    mScreen = std::make_unique<Xvfb>();
    QVERIFY2(mScreen->start(screen), "Xvfb did not start");
    mData = std::make_unique<QTemporaryDir>();
}

void JourneyConnect::cleanup() {
    mDesk.reset();
    mScreen.reset();
    mData.reset();
}

bool JourneyConnect::start_desk(int port) {
    mDesk = std::make_unique<tuvi_test::XtigervncServer>();
    tuvi_test::XtigervncServer::Options o;
    o.width = 400;
    o.height = 300;
    o.port = port;
    if (!mDesk->start(o))
        return false;
    mDesk->run_x(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), DESK_COLOUR.name()});
    return true;
}

bool JourneyConnect::desk_shown(App& app, int ms, const QString& task) {
    return app.wait_colour(*mScreen, task, DESK_COLOUR, 0.05, ms);
}

void JourneyConnect::open_from_found_twice() {
    const int port = free_rfb_port();
    QVERIFY2(port > 0, "no free port from 5900 on");
    QVERIFY2(start_desk(port), "Xtigervnc did not start");
    App app(*mScreen, mData->path());
    QVERIFY2(app.start(), qPrintable(app.output()));
    QVERIFY(app.wait_active(CONNECTOR));
    // Before a desktop is shown its colour is nowhere on the screen.
    QVERIFY(colour_share(mScreen->screenshot(), QRect(QPoint(0, 0), mScreen->size()), DESK_COLOUR) <
            0.001);

    // The scan lists the server as "RFB Server :N"; one tap selects, the second opens.
    const QStringList entry{QStringLiteral("RFB Server"), QStringLiteral(":%1").arg(port - 5900)};
    const Control found = app.wait_control(entry, 15000);
    QVERIFY2(!found.isEmpty(), qPrintable(describe(app.state())));
    QVERIFY(app.tap(found));
    QVERIFY(app.tap(app.wait_control(entry)));
    QVERIFY2(desk_shown(app), qPrintable(describe(app.state()) + app.output()));

    // Back in the connector the entry is still selected: one tap opens it again.
    QVERIFY(open_twice_check(app, [&] {
        const Control again = app.wait_control(entry);
        return !again.isEmpty() && app.tap(again);
    }));
}

void JourneyConnect::open_from_recent_twice() {
    QVERIFY2(start_desk(0), "Xtigervnc did not start");
    // Two spellings of the same server in the recent list.
    const QString first = url();
    const QString second = QStringLiteral("rfb://localhost::%1").arg(mDesk->port());
    QVERIFY(QDir(mData->path()).mkpath(QStringLiteral("etc")));
    QFile recent(QDir(mData->path()).filePath(QStringLiteral("etc/remote_connector.json")));
    QVERIFY(recent.open(QIODevice::WriteOnly));
    recent.write(
        QStringLiteral("{\"version\": 0, \"urls\": [\"%1\", \"%2\"]}").arg(first, second).toUtf8());
    recent.close();

    App app(*mScreen, mData->path());
    QVERIFY2(app.start(), qPrintable(app.output()));
    QVERIFY(app.wait_active(CONNECTOR));
    QVERIFY(app.tap_text({QStringLiteral("Recent")}, 10000, QStringLiteral("tab")));
    QVERIFY2(app.tap_text({first}, 10000, QStringLiteral("QPushButton")),
             qPrintable(describe(app.state())));
    QVERIFY2(desk_shown(app), qPrintable(describe(app.state()) + app.output()));

    QVERIFY(open_twice_check(
        app,
        [&] {
            return app.tap_text({QStringLiteral("Recent")}, 10000, QStringLiteral("tab")) &&
                   app.tap_text({second}, 10000, QStringLiteral("QPushButton"));
        },
        QStringLiteral("VNC localhost")));
}

// From a shown desktop: back to the connector through its task bar item, open
// again; a second desktop task is shown and the application still runs.
bool JourneyConnect::open_twice_check(App& app, const std::function<bool()>& open_again,
                                      const QString& second_task) {
    const auto fail = [&](const char* what) {
        const State s = app.state();
        // An application that no longer answers may be writing a sanitizer report.
        if (s.isEmpty())
            app.wait_exit(60000);
        qWarning("%s\n%s\n%s", what, qPrintable(describe(s)), qPrintable(app.output()));
        return false;
    };
    if (!app.tap_task(CONNECTOR) || !app.wait_active(CONNECTOR))
        return fail("the connector's task bar item did not show the connector");
    if (!open_again())
        return fail("nothing to tap in the connector");
    // A desktop task is named by the host it connects to.
    const State s = app.wait_state(
        [&](const State& st) {
            return task_count(st, VNC_TASK) +
                       (second_task == VNC_TASK ? 0 : task_count(st, second_task)) ==
                   2;
        },
        15000);
    if (s.isEmpty())
        return fail(app.running() ? "no second desktop task opened" : "the application ended");
    if (!desk_shown(app, 15000, second_task))
        return fail("the second desktop task does not show the desktop");
    // A moment later it still runs (a fault in the handler may strike after the tap).
    QTest::qWait(500);
    if (!app.running() || app.state().isEmpty())
        return fail("the application ended after the second open");
    return true;
}

void JourneyConnect::refused_connection_says_so() {
    const int port = tuvi_test::free_tcp_port();
    App app(*mScreen, mData->path());
    QVERIFY2(app.start({QStringLiteral("rfb://127.0.0.1::%1").arg(port)}),
             qPrintable(app.output()));
    const Control text = app.wait_control(
        {QStringLiteral("connection refused"), QStringLiteral("127.0.0.1:%1").arg(port)}, 15000);
    QVERIFY2(!text.isEmpty(), qPrintable(describe(app.state())));
    QVERIFY(app.running());
}

void JourneyConnect::lost_connection_says_so() {
    QVERIFY2(start_desk(0), "Xtigervnc did not start");
    const int port = mDesk->port();
    App app(*mScreen, mData->path());
    QVERIFY2(app.start({url()}), qPrintable(app.output()));
    QVERIFY2(desk_shown(app), qPrintable(describe(app.state()) + app.output()));
    mDesk->stop();
    const Control text =
        app.wait_control({QStringLiteral("lost"), QStringLiteral("127.0.0.1:%1").arg(port)}, 15000);
    QVERIFY2(!text.isEmpty(), qPrintable(describe(app.state())));
    QVERIFY(app.running());
}

QTEST_GUILESS_MAIN(JourneyConnect)
#include "tst_journey_connect.moc"
