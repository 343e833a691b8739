#include "rfb_harness.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace rfb_fake;
using C = orvel_vnc::Connection;

// The connection on its real TCP stream against an in-process server on loopback.
class TstRfbTcpStream : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void handshake_driven_by_ready_read();
    void reason_before_close_is_read();
    void close_and_refusal_data();
    void close_and_refusal();
    void unknown_host_is_named();
    void cannot_start();
    void reconnect_from_inside_a_read();
    void destroyed_from_inside_a_read();
    void rectangles_over_the_socket_data();
    void rectangles_over_the_socket();

  private:
    // Processes events and runs engine frames until pred holds or 5 s pass.
    template <class P> bool pump(P pred, bool tick = true) {
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (tick)
                fx->engine().advance(1.0 / 30);
        }
        return pred();
    }
    QByteArray read_exactly(QTcpSocket* s, int n) {
        QByteArray b;
        pump([&] { b += s->read(n - b.size()); return b.size() == n; }, false);
        return b;
    }

    std::unique_ptr<tuvi_test::CoreFixture> fx;
    std::unique_ptr<QTcpServer> server;
    QTcpSocket* peer = nullptr;
    C* c = nullptr;
};

void TstRfbTcpStream::init() {
    fx = std::make_unique<tuvi_test::CoreFixture>();
    fx->clear_log();
    server = std::make_unique<QTcpServer>();
    QVERIFY(server->listen(QHostAddress::LocalHost, 0));
    c = new C(fx->root());
    peer = nullptr;
}

void TstRfbTcpStream::cleanup() {
    delete c;
    server.reset();
    fx.reset();
}

void TstRfbTcpStream::handshake_driven_by_ready_read() {
    QVERIFY(c->connect_to_server(QStringLiteral("127.0.0.1"), server->serverPort()));
    QVERIFY(server->waitForNewConnection(5000));
    peer = server->nextPendingConnection();
    // One frame lets the read timer see the stream connected.
    QVERIFY(pump([&] { return c->get_connection_state() == C::CS_RECEIVE_PROTOCOL_VERSION; }));
    // From here on no engine tick runs: arriving bytes alone drive the steps.
    peer->write("RFB 003.008\n");
    QCOMPARE(read_exactly(peer, 12), QByteArray("RFB 003.008\n"));
    peer->write(u8(1) + u8(1));
    QCOMPARE(read_exactly(peer, 1), u8(1));
    peer->write(u32(0));
    QCOMPARE(read_exactly(peer, 1), u8(1));
    QSignalSpy bells(c, &C::bell_msg_received);
    peer->write(server_init(640, 480, "tcp") + bell());
    QCOMPARE(read_exactly(peer, init_messages(640, 480).size()), init_messages(640, 480));
    QVERIFY(pump([&] { return bells.count() == 1; }, false));
    QCOMPARE(c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QCOMPARE(c->get_desktop_name(), QStringLiteral("tcp"));
    // Input goes out through the same stream.
    c->set_key_pressed(0x41, true);
    QCOMPARE(read_exactly(peer, 8), u8(4) + u8(1) + u16(0) + u32(0x41));
}

void TstRfbTcpStream::reason_before_close_is_read() {
    QVERIFY(c->connect_to_server(QStringLiteral("127.0.0.1"), server->serverPort()));
    QVERIFY(server->waitForNewConnection(5000));
    peer = server->nextPendingConnection();
    QSignalSpy err(c, &C::connection_error);
    peer->write(QByteArray("RFB 003.008\n") + u8(0) + counted("server is full"));
    peer->flush();
    peer->disconnectFromHost();
    QVERIFY(pump([&] { return c->get_connection_state() == C::CS_ERROR; }));
    QCOMPARE(c->get_error(), QStringLiteral("server is full"));
    QCOMPARE(err.count(), 0); // a protocol failure, not a stream failure
}

void TstRfbTcpStream::close_and_refusal_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("server closes") << false;
    QTest::newRow("connection refused") << true;
}

void TstRfbTcpStream::close_and_refusal() {
    QFETCH(bool, refused);
    int port = server->serverPort();
    if (refused)
        server->close(); // nobody listens there now
    QSignalSpy err(c, &C::connection_error);
    QVERIFY(c->connect_to_server(QStringLiteral("127.0.0.1"), port));
    if (!refused) {
        QVERIFY(server->waitForNewConnection(5000));
        peer = server->nextPendingConnection();
        QVERIFY(pump([&] { return c->get_connection_state() == C::CS_RECEIVE_PROTOCOL_VERSION; }));
        peer->close();
    }
    QVERIFY(pump([&] { return c->get_connection_state() == C::CS_ERROR; }));
    const int status = refused ? 3 : 0;
    QCOMPARE(err.count(), 1);
    QCOMPARE(err.at(0).at(0).toInt(), status);
    QCOMPARE(c->get_error(), QString::number(status));
    // The socket's own words, the address and what to try.
    const QString at = QStringLiteral("127.0.0.1:") + QString::number(port);
    const QString message =
        refused ? u"Could not connect to "_qs + at +
                      u": connection refused. Is the VNC server running?"_qs
                : at + u" closed the connection before the session began. Check that it is a "
                       "VNC server and that it lets this device in."_qs;
    QCOMPARE(c->get_error_message(), message);
    QCOMPARE(fx->log_texts(), QStringList{message});
}

void TstRfbTcpStream::unknown_host_is_named() {
    QVERIFY(c->connect_to_server(QStringLiteral("no-such-host.invalid"), 5900));
    QVERIFY(pump([&] { return c->get_connection_state() == C::CS_ERROR; }));
    QCOMPARE(c->get_error_message(),
             u"no-such-host.invalid: host not found. Check the address."_qs);
}

void TstRfbTcpStream::cannot_start() {
    QVERIFY(!c->connect_to_server(QString(), 5900));
    QCOMPARE(c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(c->get_error(), QStringLiteral("Failed to initialize connection"));
}

// A listener that reconnects while the stream is delivering bytes ends that
// stream under the running read step.
void TstRfbTcpStream::reconnect_from_inside_a_read() {
    int errors = 0;
    QObject::connect(c, &C::connection_state_changed, [&](int st) {
        if (st == C::CS_ERROR && ++errors == 1)
            c->connect_to_server(QStringLiteral("127.0.0.1"), server->serverPort());
    });
    QVERIFY(c->connect_to_server(QStringLiteral("127.0.0.1"), server->serverPort()));
    QVERIFY(server->waitForNewConnection(5000));
    peer = server->nextPendingConnection();
    QVERIFY(pump([&] { return c->get_connection_state() == C::CS_RECEIVE_PROTOCOL_VERSION; }));
    peer->write("RFB 009.000\n");
    QVERIFY(pump([&] { return errors == 1; }, false));
    QVERIFY(pump([&] { return server->hasPendingConnections(); }, false));
    QTcpSocket* second = server->nextPendingConnection();
    QVERIFY(pump([&] { return c->get_connection_state() == C::CS_RECEIVE_PROTOCOL_VERSION; }));
    second->write("RFB 003.007\n");
    QCOMPARE(read_exactly(second, 12), QByteArray("RFB 003.007\n"));
    QCOMPARE(c->get_connection_state(), C::CS_RECEIVE_SECURITY_MSG);
}

// A listener that deletes the connection while its socket is delivering bytes:
// the read step and the socket's own signal end without touching it again.
void TstRfbTcpStream::destroyed_from_inside_a_read() {
    QPointer<C> alive(c);
    QObject::connect(c, &C::bell_msg_received, [&] {
        delete c;
        c = nullptr;
    });
    QVERIFY(c->connect_to_server(QStringLiteral("127.0.0.1"), server->serverPort()));
    QVERIFY(server->waitForNewConnection(5000));
    peer = server->nextPendingConnection();
    QVERIFY(pump([&] { return c->get_connection_state() == C::CS_RECEIVE_PROTOCOL_VERSION; }));
    peer->write(QByteArray("RFB 003.007\n") + u8(1) + u8(1) + server_init(8, 8, "d") + bell() +
                bell());
    QVERIFY(pump([&] { return alive.isNull(); }, false));
    // The ended connection's socket is closed: the server sees it go, and what it
    // still sends reaches nobody.
    peer->write(bell());
    QVERIFY(pump([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, false));
}

void TstRfbTcpStream::rectangles_over_the_socket_data() {
    QTest::addColumn<int>("piece"); // bytes the server writes at a time
    QTest::newRow("in one write") << 0;
    QTest::newRow("7 bytes at a time") << 7;
    QTest::newRow("1000 bytes at a time") << 1000;
}

// Pixel rows scattered from the socket into the desktop (narrow, full-width and
// one-pixel rectangles, a cursor), however the server's writes split them.
void TstRfbTcpStream::rectangles_over_the_socket() {
    QFETCH(int, piece);
    QVERIFY(c->connect_to_server(QStringLiteral("127.0.0.1"), server->serverPort()));
    QVERIFY(server->waitForNewConnection(5000));
    peer = server->nextPendingConnection();
    QSignalSpy desk(c, &C::desktop_fb_changed);
    QSignalSpy cur(c, &C::cursor_fb_changed);
    peer->write(QByteArray("RFB 003.007\n") + u8(1) + u8(1) + server_init(40, 30, "px"));
    QVERIFY(pump([&] { return c->get_connection_state() == C::CS_RECEIVE_SERVER_MESSAGES; }));
    auto colour = [](int x, int y) { return quint32(0x300000 | x << 8 | y); };
    const QByteArray update =
        fb_update(4) + rect_header(3, 2, 7, 9, 0) + raw_pixels(7, 9, colour) +
        rect_header(0, 20, 40, 3, 0) + raw_pixels(40, 3, colour) + solid_raw(39, 29, 1, 1, 0xabcdef) +
        cursor(1, 2, 9, 3, 0x00ff00, 0xff);
    for (qsizetype at = 0; at < update.size(); at += piece > 0 ? piece : update.size()) {
        peer->write(update.mid(at, piece > 0 ? piece : -1));
        peer->flush();
        QCoreApplication::processEvents();
    }
    QVERIFY(pump([&] { return desk.count() == 1; }, false));
    QCOMPARE(cur.count(), 1);
    const QImage img = c->get_desktop_fb()->get_image();
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 7; ++x)
            QCOMPARE(img.pixel(3 + x, 2 + y), qRgb(0x30, x, y));
    for (int x = 0; x < 40; ++x)
        QCOMPARE(img.pixel(x, 22), qRgb(0x30, x, 2));
    QCOMPARE(img.pixel(39, 29), qRgb(0xab, 0xcd, 0xef));
    QCOMPARE(c->get_cursor_size(), QSize(9, 3));
    QCOMPARE(c->get_cursor_fb()->get_image().pixel(8, 2), qRgba(0, 0xff, 0, 0xff));
    QCOMPARE(c->receive_buffer_size(), 0);
}

QTEST_MAIN(TstRfbTcpStream)
#include "tst_rfb_tcp_stream.moc"
