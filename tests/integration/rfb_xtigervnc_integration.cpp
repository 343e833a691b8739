// The RFB connection against a real Xtigervnc server on a loopback port.
#include "orvel_vnc/connection.h"
#include "support/core_fixture.h"
#include "support/xtigervnc_server.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using C = orvel_vnc::Connection;

namespace {
constexpr int WIDTH = 320, HEIGHT = 200;
const QString PASSWORD = QStringLiteral("tuvi-pw1");
} // namespace

class RfbXtigervncIntegration : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void no_authentication();
    void vnc_authentication();

private:
    bool start_server(bool vnc_auth);
    QString run_x(const QString& program, const QStringList& args) {
        return server.run_x(program, args);
    }
    // The engine's clock follows real time here: the server answers in real time,
    // and the connection's handshake limit is on the engine's clock.
    template <class P> bool pump(P pred, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        qint64 last = 0;
        while (!pred() && t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = t.nsecsElapsed();
            fx->engine().advance(double(now - last) / 1e9);
            last = now;
        }
        return pred();
    }
    bool establish(const QString& password);

    std::unique_ptr<tuvi_test::CoreFixture> fx;
    tuvi_test::XtigervncServer server;
    int port = -1;
    C* c = nullptr;
};

void RfbXtigervncIntegration::init() {
    fx = std::make_unique<tuvi_test::CoreFixture>();
    c = new C(fx->root());
}

void RfbXtigervncIntegration::cleanup() {
    delete c;
    c = nullptr;
    server.stop();
    fx.reset();
}

bool RfbXtigervncIntegration::start_server(bool vnc_auth) {
    tuvi_test::XtigervncServer::Options o;
    o.width = WIDTH;
    o.height = HEIGHT;
    if (vnc_auth)
        o.password = PASSWORD;
    if (!server.start(o))
        return false;
    port = server.port();
    return true;
}

bool RfbXtigervncIntegration::establish(const QString& password) {
    if (!c->connect_to_server(QStringLiteral("127.0.0.1"), port))
        return false;
    if (!pump([&] {
            return c->get_connection_state() == C::CS_WAITING_FOR_PASSWORD ||
                   c->get_connection_state() >= C::CS_RECEIVE_SERVER_MESSAGES ||
                   c->get_connection_state() == C::CS_ERROR;
        }))
        return false;
    if (c->get_connection_state() == C::CS_WAITING_FOR_PASSWORD)
        c->set_password(password);
    return pump([&] {
        return c->get_connection_state() >= C::CS_RECEIVE_SERVER_MESSAGES ||
               c->get_connection_state() == C::CS_ERROR;
    }) && c->get_connection_state() != C::CS_ERROR;
}

void RfbXtigervncIntegration::no_authentication() {
    QVERIFY(start_server(false));
    QCOMPARE(run_x(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#3366cc")}),
             QString());
    QSignalSpy desk(c, &C::desktop_fb_changed);
    QSignalSpy cut(c, &C::server_cut_text_msg_received);
    QVERIFY2(establish(QString()), qPrintable(c->get_error()));
    QCOMPARE(c->get_protocol_version(), C::PROTOCOL_VERSION_3_8);
    QCOMPARE(c->get_desktop_size(), QSize(WIDTH, HEIGHT));
    QCOMPARE(c->get_desktop_name(), QStringLiteral("tuvi test desk"));

    // The first (full) update shows the painted root window.
    auto pixel = [&](int x, int y) { return c->get_desktop_fb()->get_image().pixel(x, y); };
    QVERIFY(pump([&] { return desk.count() > 0 && pixel(10, 10) == qRgb(0x33, 0x66, 0xcc); }));
    QCOMPARE(pixel(WIDTH - 1, HEIGHT - 1), qRgb(0x33, 0x66, 0xcc));
    // A later change arrives through the incremental requests.
    run_x(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#c08020")});
    QVERIFY(pump([&] { return pixel(WIDTH / 2, HEIGHT / 2) == qRgb(0xc0, 0x80, 0x20); }));

    // A PointerEvent moves the server's pointer.
    c->set_pointer_pos_x(123);
    c->set_pointer_pos_y(77);
    const QString where = QStringLiteral("X=123\nY=77\n");
    QString loc;
    QVERIFY(pump([&] {
        loc = run_x(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
        return loc.startsWith(where);
    }));
    QCOMPARE(c->get_pointer_pos(), QPoint(123, 77));

    // Text set on the X clipboard arrives as ServerCutText.
    QProcess* xclip = server.start_x(
        QStringLiteral("xclip"),
        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    QVERIFY(xclip);
    xclip->write("clip from X");
    xclip->closeWriteChannel();
    QVERIFY(pump([&] {
        for (const auto& args : cut)
            if (args.at(0).toString() == QLatin1String("clip from X"))
                return true;
        return false;
    }));
    QCOMPARE(c->get_connection_state() >= C::CS_RECEIVE_SERVER_MESSAGES, true);
}

void RfbXtigervncIntegration::vnc_authentication() {
    QVERIFY(start_server(true));
    // A wrong password ends in CS_ERROR with the server's reason.
    QVERIFY(!establish(QStringLiteral("wrong")));
    QCOMPARE(c->get_connection_state(), C::CS_ERROR);
    const QString reason = c->get_error();
    QVERIFY2(!reason.isEmpty() && reason != QLatin1String("0") && reason != QLatin1String("3"),
             qPrintable(reason));
    QCOMPARE(fx->log_texts().last(), reason);
    qInfo("server reason: %s", qPrintable(reason));
    // The right one gets through (a retry asks for the password again). The first
    // update may arrive in the same batch as ServerInit, so listen before.
    QSignalSpy desk(c, &C::desktop_fb_changed);
    QVERIFY2(establish(PASSWORD), qPrintable(c->get_error()));
    QCOMPARE(c->get_desktop_size(), QSize(WIDTH, HEIGHT));
    QVERIFY(pump([&] { return desk.count() > 0; }));
    for (const auto& e : fx->log())
        QVERIFY(!e.content.toString().contains(PASSWORD));
}

QTEST_MAIN(RfbXtigervncIntegration)
#include "rfb_xtigervnc_integration.moc"
