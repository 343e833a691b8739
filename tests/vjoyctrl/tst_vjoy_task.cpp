// What the vJoy client's task shows against a fake feeder server on loopback:
// connecting, refused, connected with its controllers, lost, retried, closed.
#include "../fakes/vjoy_fake_server.h"
#include "tuvi/logger/logger_module.h"
#include "tuvi/tst_canvas_support.h"
#include "tuvi/wm/taskbar.h"
#include "vjoyctrl/connection.h"
#include "vjoyctrl/open_connection_dialog.h"
#include "vjoyctrl/status_panel.h"
#include "vjoyctrl/vjoy_client.h"
#include "vjoyctrl/vjoyctrl.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <functional>

using namespace tuvi_test;
using vjoyctrl::VjoyClient;

class TstVjoyTask : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refused_shows_the_reason_and_retry();
    void immediate_failure_data();
    void immediate_failure();
    void connected_lists_the_controllers();
    void lost_then_retry_connects_again();
    void silent_server_is_given_up_after_30_s();
    void ops_button_closes_task_and_logger();

  private:
    VjoyClient* open(quint16 port) {
        mShell->core()->open(QStringLiteral("vjoy://127.0.0.1:") + QString::number(port));
        VjoyClient* found = nullptr;
        for (QObject* m : mShell->core()->get_modules())
            if (auto* c = qobject_cast<VjoyClient*>(m))
                found = c;
        return found;
    }
    // Frames with the network's events between them, until pred holds.
    bool run_until(const std::function<bool()>& pred, int max_frames = 400) {
        for (int i = 0; i < max_frames && !pred(); ++i) {
            QCoreApplication::processEvents();
            mShell->fixture->engine().step_frame();
        }
        return pred();
    }
    static QString state(VjoyClient* c) { return c->status_panel()->state_text(); }
    static bool retry_offered(VjoyClient* c) {
        return !c->status_panel()->retry_button()->isHidden();
    }

    std::unique_ptr<Shell> mShell;
    std::unique_ptr<vjoy_fake::FakeServer> mServer;
};

void TstVjoyTask::initTestCase() {
    tuvi::register_scenes();
    tuvi::register_logger_scenes();
    vjoyctrl::register_scenes();
}

void TstVjoyTask::init() {
    mShell = std::make_unique<Shell>();
    mServer = std::make_unique<vjoy_fake::FakeServer>();
    QVERIFY(mServer->start());
}

void TstVjoyTask::cleanup() {
    mServer.reset();
    mShell.reset();
}

void TstVjoyTask::refused_shows_the_reason_and_retry() {
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close(); // refused from now on
    VjoyClient* c = open(port);
    QVERIFY(c);
    QVERIFY(c->dialog()->isHidden());
    QVERIFY(!c->status_panel()->isHidden());
    QCOMPARE(state(c), QStringLiteral("Connecting to 127.0.0.1:%1").arg(port));
    QVERIFY(!retry_offered(c));

    QVERIFY(run_until([&] { return state(c).startsWith(QLatin1String("Could not")); }));
    QCOMPARE(state(c), QStringLiteral("Could not connect to 127.0.0.1:%1: connection refused. Is "
                                      "the vJoy server running?")
                           .arg(port));
    QVERIFY(retry_offered(c));
    QVERIFY(c->status_panel()->controllers_label()->isHidden());
    // The log says the same.
    QVERIFY(mShell->fixture->log_texts().contains(state(c)));

    // Retry tries again (and is refused again).
    c->status_panel()->retry_button()->click();
    QCOMPARE(state(c), QStringLiteral("Connecting to 127.0.0.1:%1").arg(port));
    QVERIFY(!retry_offered(c));
    QVERIFY(run_until([&] { return retry_offered(c); }));
    QCOMPARE(state(c), QStringLiteral("Could not connect to 127.0.0.1:%1: connection refused. Is "
                                      "the vJoy server running?")
                           .arg(port));
}

void TstVjoyTask::immediate_failure_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no address") << QString() << 6000
                                << QStringLiteral("Could not connect: no server address. Enter "
                                                  "the vJoy server's address.");
    QTest::newRow("port out of range")
        << QStringLiteral("127.0.0.1") << 70000
        << QStringLiteral("Could not connect to 127.0.0.1:70000: not a valid address or port. "
                          "Check both.");
}

void TstVjoyTask::immediate_failure() {
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, shown);
    auto* c =
        qobject_cast<VjoyClient*>(mShell->core()->spawn_module(QStringLiteral("vjoy_client")));
    QVERIFY(c);
    c->connect_to_server(address, port);
    QCOMPARE(state(c), shown);
    QVERIFY(retry_offered(c));
    QVERIFY(mShell->fixture->log_texts().contains(QStringLiteral("Failed to initialize connection: ") +
                                                  shown));
    run_until([] { return false; }, 5);
    QCOMPARE(state(c), shown); // the ticks do not overwrite it
}

void TstVjoyTask::connected_lists_the_controllers() {
    VjoyClient* c = open(mServer->tcp_port());
    QVERIFY(c);
    const QString target = QStringLiteral("127.0.0.1:") + QString::number(mServer->tcp_port());
    QVERIFY(run_until([&] {
        return mServer->has_client() && state(c) == QStringLiteral("Connected to ") + target;
    }));
    QVERIFY(!retry_offered(c));
    QVERIFY(c->status_panel()->controllers_label()->isHidden()); // nothing known before "init"

    mServer->send_line(QStringLiteral("init <b>GamePC</b> %1 7").arg(mServer->udp_port()));
    QVERIFY(run_until([&] { return c->client_id() == 7; }));
    // The server's name is shown as it is, markup and all.
    QCOMPARE(state(c), QStringLiteral("Connected to <b>GamePC</b> (client 7)"));
    QCOMPARE(c->status_panel()->state_label()->textFormat(), Qt::PlainText);
    QCOMPARE(c->status_panel()->controllers_text(),
             QStringLiteral("No controller is enabled on the server."));

    for (const char* line : {"vjoy_config 1 axis_x enabled", "vjoy_config 1 axis_y enabled",
                             "vjoy_config 1 num_buttons 8", "vjoy_config 3 num_buttons 1",
                             "vjoy_config 1 axis_z enabled", "vjoy_config 1 axis_z disabled"})
        mServer->send_line(QString::fromLatin1(line));
    const QString expected = QStringLiteral("Controllers:\n"
                                            "vJoy 1: axes axis_x, axis_y, 8 buttons\n"
                                            "vJoy 3: no axes, 1 button");
    QVERIFY2(run_until([&] { return c->status_panel()->controllers_text() == expected; }),
             qPrintable(c->status_panel()->controllers_text()));
    QVERIFY(!c->status_panel()->controllers_label()->isHidden());

    // Shown on the desktop: the panel is on the canvas the window shows.
    QCOMPARE(mShell->wm->window()->get_canvas(), c->canvas());
    QVERIFY(c->status_panel()->isVisible());
}

// A server that takes the connection and never sends a line: after 30 s on the
// clock the task says so and offers Retry; one that speaks is never cut off.
void TstVjoyTask::silent_server_is_given_up_after_30_s() {
    using vjoyctrl::Connection;
    VjoyClient* c = open(mServer->tcp_port());
    const QString target = QStringLiteral("127.0.0.1:") + QString::number(mServer->tcp_port());
    QVERIFY(run_until([&] { return mServer->has_client() && state(c) == QStringLiteral("Connected to ") + target; }));
    mShell->fixture->engine().advance(Connection::ANSWER_LIMIT - 1);
    QCoreApplication::processEvents();
    mShell->fixture->engine().step_frame();
    QCOMPARE(state(c), QStringLiteral("Connected to ") + target);
    QVERIFY(!retry_offered(c));
    mShell->fixture->engine().advance(2);
    const QString given_up = target + QStringLiteral(" took the connection but sent nothing in 30 s. "
                                                     "Check that it is a vJoy server.");
    QVERIFY(run_until([&] { return state(c) == given_up; }, 5));
    QVERIFY(retry_offered(c));
    QCOMPARE(c->connection()->get_status(), Connection::STATUS_ERROR);
    QVERIFY(mShell->fixture->log_texts().contains(given_up));
    QVERIFY(run_until([&] { return !mServer->has_client(); })); // the stream is closed

    // Retry waits again; a server that speaks in time keeps its connection.
    c->status_panel()->retry_button()->click();
    QVERIFY(!retry_offered(c));
    QVERIFY(run_until([&] { return mServer->has_client() && state(c) == QStringLiteral("Connected to ") + target; }));
    mServer->send_line(QStringLiteral("init pc %1 7").arg(mServer->udp_port()));
    QVERIFY(run_until([&] { return c->client_id() == 7; }));
    QVERIFY(c->connection()->answer_timer()->is_stopped());
    mShell->fixture->engine().advance(2 * Connection::ANSWER_LIMIT);
    run_until([] { return false; }, 3);
    QCOMPARE(state(c), QStringLiteral("Connected to pc (client 7)"));
    QVERIFY(!retry_offered(c));
}

void TstVjoyTask::lost_then_retry_connects_again() {
    VjoyClient* c = open(mServer->tcp_port());
    QVERIFY(run_until([&] { return mServer->has_client(); }));
    mServer->send_line(QStringLiteral("init pc %1 7").arg(mServer->udp_port()));
    mServer->send_line(QStringLiteral("vjoy_config 2 num_buttons 4"));
    QVERIFY(run_until([&] { return state(c) == QStringLiteral("Connected to pc (client 7)"); }));

    mServer->close_client();
    const QString lost = QStringLiteral("Connection to 127.0.0.1:%1 lost: the vJoy server closed "
                                        "the connection. Is it still running?")
                             .arg(mServer->tcp_port());
    QVERIFY(run_until([&] { return state(c) == lost; }));
    QVERIFY(retry_offered(c));
    // What the server said last stays.
    QCOMPARE(c->status_panel()->controllers_text(),
             QStringLiteral("Controllers:\nvJoy 2: no axes, 4 buttons"));
    QVERIFY(mShell->fixture->log_texts().contains(lost));

    c->status_panel()->retry_button()->click();
    QVERIFY(!retry_offered(c));
    QVERIFY(run_until([&] {
        return mServer->has_client() &&
               c->connection()->get_status() == vjoyctrl::Connection::STATUS_CONNECTED;
    }));
    mServer->send_line(QStringLiteral("init pc %1 8").arg(mServer->udp_port()));
    QVERIFY(run_until([&] { return state(c) == QStringLiteral("Connected to pc (client 8)"); }));
    QVERIFY(!retry_offered(c));
}

void TstVjoyTask::ops_button_closes_task_and_logger() {
    VjoyClient* c = open(mServer->tcp_port());
    QVERIFY(c);
    QPointer<VjoyClient> alive(c);
    auto* logger = qobject_cast<tuvi::LoggerModule*>(c->logger());
    QVERIFY(logger);
    const int logger_task = logger->task_id();
    const int task = c->task_id();
    // The logger was added after the client's task; show the client.
    mShell->wm->show_task(task);
    QVERIFY(!mShell->core()
                 ->get_task_properties(task)
                 .toMap()
                 .value(QStringLiteral("ops"))
                 .toMap()
                 .isEmpty());
    emit mShell->wm->taskbar()->ops_button()->button()->pressed();
    QVERIFY(mShell->core()->get_task_properties(task).isNull());
    QVERIFY(mShell->core()->get_task_properties(logger_task).isNull());
    mShell->fixture->engine().step_frame();
    QVERIFY(!alive);
    QCOMPARE(mShell->wm->taskbar()->get_num_task_items(), 0);
}

TUVI_TEST_MAIN_ON_SCREEN(TstVjoyTask, 480, 800)
#include "tst_vjoy_task.moc"
