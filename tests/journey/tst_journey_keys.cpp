// Keys typed into the VNC viewer as a person types them, compared with what an
// X client on the remote desktop receives: the keysyms of xev on Xtigervnc's
// display, in order, each press with its release.
#include "journey_harness.h"
#include "support/private_network.h"
#include "support/xtigervnc_server.h"

#include <QtTest>

using namespace journey;

namespace {
const QString VNC_TASK = QStringLiteral("VNC 127.0.0.1");
const QColor DESK_COLOUR(0x20, 0xd0, 0x40);

// A press and a release of each key in turn.
QStringList strokes(const QStringList& keysyms) {
    QStringList out;
    for (const QString& k : keysyms)
        out << QLatin1Char('+') + k << QLatin1Char('-') + k;
    return out;
}
} // namespace

class JourneyKeys : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void keys_reach_the_remote_desktop_data();
    void keys_reach_the_remote_desktop();

  private:
    std::unique_ptr<Xvfb> mScreen;
    std::unique_ptr<tuvi_test::XtigervncServer> mDesk;
    std::unique_ptr<QTemporaryDir> mData;
    std::unique_ptr<App> mApp;
    KeyLog mLog;
};

void JourneyKeys::initTestCase() {
    JOURNEY_REQUIRE_PRIVATE_NETWORK();
    mScreen = std::make_unique<Xvfb>();
    QVERIFY2(mScreen->start({480, 800}), "Xvfb did not start");
    mDesk = std::make_unique<tuvi_test::XtigervncServer>();
    tuvi_test::XtigervncServer::Options o;
    o.width = 400;
    o.height = 300;
    QVERIFY2(mDesk->start(o), "Xtigervnc did not start");
    mDesk->run_x(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), DESK_COLOUR.name()});
    // The xev window covers the lower part of the desktop; the rest shows its colour.
    QVERIFY2(mLog.start(*mDesk, {400, 150}), "xev did not start on the remote desktop");
    mData = std::make_unique<QTemporaryDir>();
    mApp = std::make_unique<App>(*mScreen, mData->path());
    QVERIFY2(mApp->start({QStringLiteral("rfb://127.0.0.1::%1").arg(mDesk->port())}),
             qPrintable(mApp->output()));
    QVERIFY2(mApp->wait_colour(*mScreen, VNC_TASK, DESK_COLOUR, 0.02),
             qPrintable(describe(mApp->state()) + mApp->output()));
}

void JourneyKeys::cleanupTestCase() {
    mApp.reset();
    mDesk.reset();
    mScreen.reset();
}

void JourneyKeys::keys_reach_the_remote_desktop_data() {
    QTest::addColumn<QStringList>("xdotool"); // a command of xdotool: "type TEXT" or "key K..."
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("text") << QStringList{QStringLiteral("type"), QStringLiteral("Hello, World!")}
                          << strokes({QStringLiteral("H"), QStringLiteral("e"), QStringLiteral("l"),
                                      QStringLiteral("l"), QStringLiteral("o"),
                                      QStringLiteral("comma"), QStringLiteral("space"),
                                      QStringLiteral("W"), QStringLiteral("o"), QStringLiteral("r"),
                                      QStringLiteral("l"), QStringLiteral("d"),
                                      QStringLiteral("exclam")});
    QTest::newRow("editing keys") << QStringList{QStringLiteral("key"), QStringLiteral("Return"),
                                                 QStringLiteral("BackSpace"), QStringLiteral("Tab"),
                                                 QStringLiteral("Delete")}
                                  << strokes({QStringLiteral("Return"), QStringLiteral("BackSpace"),
                                              QStringLiteral("Tab"), QStringLiteral("Delete")});
    QTest::newRow("ctrl+c") << QStringList{QStringLiteral("key"), QStringLiteral("ctrl+c")}
                            << QStringList{QStringLiteral("+Control_L"), QStringLiteral("+c"),
                                           QStringLiteral("-Control_L"), QStringLiteral("-c")};
    // While the viewer has the keyboard Escape is a key of the remote desktop.
    QTest::newRow("escape") << QStringList{QStringLiteral("key"), QStringLiteral("Escape")}
                            << strokes({QStringLiteral("Escape")});
}

void JourneyKeys::keys_reach_the_remote_desktop() {
    QFETCH(QStringList, xdotool);
    QFETCH(QStringList, expected);
    QVERIFY2(mApp->running(), qPrintable(mApp->output()));
    mLog.events();
    mLog.clear();
    const QString command = xdotool.takeFirst();
    QVERIFY(command == QLatin1String("type") ? mApp->type(xdotool.join(QLatin1Char(' ')))
                                             : mApp->key(xdotool));
    QCOMPARE(mLog.wait_events(int(expected.size())).join(QLatin1Char(' ')),
             expected.join(QLatin1Char(' ')));
    // Still running, the desktop still shown.
    const State s = mApp->state();
    QVERIFY2(!s.isEmpty(), qPrintable(mApp->output()));
    QCOMPARE(active_task_name(s), VNC_TASK);
}

QTEST_GUILESS_MAIN(JourneyKeys)
#include "tst_journey_keys.moc"
