#include "rfb_harness.h"
#include "rlib/rlib.h"

using namespace rfb_fake;
using C = orvel_vnc::Connection;

class TstRfbHandshake : public QObject {
    Q_OBJECT
  private slots:
    void versions_and_security_data();
    void versions_and_security();
    void bad_versions_data();
    void bad_versions();
    void security_failures_data();
    void security_failures();
    void password_wait_and_key();
    void key_from_password_data();
    void key_from_password();
    void split_reads();
    void ten_steps_per_tick();
    void stream_failures_data();
    void stream_failures();
    void connect_cannot_start();
    void timers_and_send_queue();
    void oversized_handshake_fields_data();
    void oversized_handshake_fields();
    void secrets_never_logged();
    void receive_buffer_is_bounded();
    void password_from_the_waiting_listener();
};

// One handshake per row: what the server sends step by step and what the client
// must answer, byte for byte, with the states it passes.
void TstRfbHandshake::versions_and_security_data() {
    QTest::addColumn<QByteArray>("server_version");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("security");
    QTest::addColumn<QByteArray>("chosen"); // client's bytes after the security message
    QTest::addColumn<bool>("vnc_auth");
    QTest::addColumn<bool>("result_msg"); // server sends a SecurityResult
    QTest::addColumn<QList<int>>("path");

    const QList<int> none38 = {C::CS_RECEIVE_SECURITY_MSG, C::CS_RECEIVE_SECURITY_RESULT_MSG,
                               C::CS_RECEIVE_SERVER_INIT_MSG, C::CS_RECEIVE_SERVER_MESSAGES};
    const QList<int> direct = {C::CS_RECEIVE_SECURITY_MSG, C::CS_RECEIVE_SERVER_INIT_MSG,
                               C::CS_RECEIVE_SERVER_MESSAGES};
    const QList<int> auth = {C::CS_RECEIVE_SECURITY_MSG,       C::CS_WAITING_FOR_PASSWORD,
                             C::CS_RECEIVE_VNC_AUTH_CHALLENGE, C::CS_RECEIVE_SECURITY_RESULT_MSG,
                             C::CS_RECEIVE_SERVER_INIT_MSG,    C::CS_RECEIVE_SERVER_MESSAGES};
    QTest::newRow("3.8 none") << QByteArray("RFB 003.008\n") << QByteArray("RFB 003.008\n")
                              << C::PROTOCOL_VERSION_3_8 << (u8(1) + u8(1)) << u8(1) << false
                              << true << none38;
    QTest::newRow("3.8 offers 2,1: None preferred")
        << QByteArray("RFB 003.008\n") << QByteArray("RFB 003.008\n") << C::PROTOCOL_VERSION_3_8
        << (u8(2) + u8(2) + u8(1)) << u8(1) << false << true << none38;
    QTest::newRow("3.8 vnc auth") << QByteArray("RFB 003.008\n") << QByteArray("RFB 003.008\n")
                                  << C::PROTOCOL_VERSION_3_8 << (u8(2) + u8(16) + u8(2)) << u8(2)
                                  << true << true << auth;
    QTest::newRow("3.7 none: ClientInit at once")
        << QByteArray("RFB 003.007\n") << QByteArray("RFB 003.007\n") << C::PROTOCOL_VERSION_3_7
        << (u8(1) + u8(1)) << (u8(1) + u8(1)) << false << false << direct;
    QTest::newRow("3.7 vnc auth") << QByteArray("RFB 003.007\n") << QByteArray("RFB 003.007\n")
                                  << C::PROTOCOL_VERSION_3_7 << (u8(1) + u8(2)) << u8(2) << true
                                  << true << auth;
    QTest::newRow("3.3 none") << QByteArray("RFB 003.003\n") << QByteArray("RFB 003.003\n")
                              << C::PROTOCOL_VERSION_3_3 << u32(1) << u8(1) << false << false
                              << direct;
    QTest::newRow("3.3 vnc auth") << QByteArray("RFB 003.003\n") << QByteArray("RFB 003.003\n")
                                  << C::PROTOCOL_VERSION_3_3 << u32(2) << QByteArray() << true
                                  << true << auth;
    QTest::newRow("3.5 handled as 3.3")
        << QByteArray("RFB 003.005\n") << QByteArray("RFB 003.003\n") << C::PROTOCOL_VERSION_3_3
        << u32(1) << u8(1) << false << false << direct;
    QTest::newRow("3.6 handled as 3.3")
        << QByteArray("RFB 003.006\n") << QByteArray("RFB 003.003\n") << C::PROTOCOL_VERSION_3_3
        << u32(1) << u8(1) << false << false << direct;
    // Only the digits count, wherever the spaces fall.
    QTest::newRow("short digits, padded")
        << QByteArray("RFB 3.7\n    ") << QByteArray("RFB 003.007\n") << C::PROTOCOL_VERSION_3_7
        << (u8(1) + u8(1)) << (u8(1) + u8(1)) << false << false << direct;
    QTest::newRow("leading spaces")
        << QByteArray("  RFB 03.008") << QByteArray("RFB 003.008\n") << C::PROTOCOL_VERSION_3_8
        << (u8(1) + u8(1)) << u8(1) << false << true << none38;
    QTest::newRow("3.0 handled as 3.3")
        << QByteArray("RFB 003.000\n") << QByteArray("RFB 003.003\n") << C::PROTOCOL_VERSION_3_3
        << u32(1) << u8(1) << false << false << direct;
}

void TstRfbHandshake::versions_and_security() {
    QFETCH(QByteArray, server_version);
    QFETCH(QByteArray, answer);
    QFETCH(int, protocol);
    QFETCH(QByteArray, security);
    QFETCH(QByteArray, chosen);
    QFETCH(bool, vnc_auth);
    QFETCH(bool, result_msg);
    QFETCH(QList<int>, path);

    RfbHarness h;
    QSignalSpy established(h.c, &C::connection_established);
    QCOMPARE(h.c->get_connection_state(), C::CS_READY_TO_CONNECT);
    QVERIFY(h.c->connect_to_server(QStringLiteral("server"), 5901));
    QCOMPARE(h.s->host, QStringLiteral("server"));
    QCOMPARE(h.s->port, 5901);
    QCOMPARE(h.states, (QList<int>{C::CS_CONNECTING}));
    h.tick();
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_PROTOCOL_VERSION);
    h.states.clear();

    h.feed(server_version);
    QCOMPARE(h.s->take_written(), answer);
    QCOMPARE(h.c->get_protocol_version(), protocol);
    h.feed(security);
    QCOMPARE(h.s->take_written(), chosen);
    if (vnc_auth) {
        const QByteArray challenge = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        h.feed(challenge); // waits in the buffer until the password is set
        QCOMPARE(h.c->get_connection_state(), C::CS_WAITING_FOR_PASSWORD);
        QCOMPARE(h.c->receive_buffer_size(), 16);
        QVERIFY(h.s->written.isEmpty());
        h.c->set_password(QStringLiteral("secret"));
        h.tick();
        QByteArray key("secret\0\0", 8);
        QCOMPARE(h.s->take_written(), orvel_vnc::RfbUtil().des_encrypt(challenge, key));
    }
    if (result_msg) {
        QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SECURITY_RESULT_MSG);
        QVERIFY(h.s->written.isEmpty()); // no ClientInit before the result
        h.feed(u32(0));
        QCOMPARE(h.s->take_written(), u8(1));
    }
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_INIT_MSG);
    QCOMPARE(established.count(), 0);
    h.feed(server_init(800, 600, "my \xe9 desk"));
    QCOMPARE(established.count(), 1);
    QCOMPARE(h.states, path);
    QCOMPARE(h.c->get_desktop_size(), QSize(800, 600));
    QCOMPARE(h.c->get_desktop_name(), QString::fromLatin1("my \xe9 desk"));
    QCOMPARE(h.c->get_desktop_fb()->get_size(), QSize(800, 600));
    QCOMPARE(h.c->get_natural_pixel_format().get_depth(), 24);
    QCOMPARE(h.c->get_pixel_format().get_depth(), 24);
    QCOMPARE(h.s->take_written(), init_messages(800, 600));
    QVERIFY(!h.c->update_pointer_timer()->is_stopped());
    QCOMPARE(h.c->receive_buffer_size(), 0);
}

void TstRfbHandshake::bad_versions_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QString>("shown"); // what the message quotes of it
    QTest::newRow("3.889") << QByteArray("RFB 003.889\n") << u"RFB 003.889"_qs;
    QTest::newRow("4.1") << QByteArray("RFB 004.001\n") << u"RFB 004.001"_qs;
    QTest::newRow("3.9") << QByteArray("RFB 003.009\n") << u"RFB 003.009"_qs;
    QTest::newRow("not RFB") << QByteArray("XYZ 003.008\n") << u"XYZ 003.008"_qs;
    QTest::newRow("three words") << QByteArray("RFB 003 008\n") << u"RFB 003 008"_qs;
    QTest::newRow("no dot") << QByteArray("RFB 003008\n ") << u"RFB 003008"_qs;
    QTest::newRow("three parts") << QByteArray("RFB 3.0.8\n  ") << u"RFB 3.0.8"_qs;
    QTest::newRow("binary") << QByteArray("\0\0\0\0\0\0\0\0\0\0\0\0", 12) << QString();
}

void TstRfbHandshake::bad_versions() {
    QFETCH(QByteArray, version);
    QFETCH(QString, shown);
    RfbHarness h;
    h.open();
    QSignalSpy err(h.c, &C::connection_error);
    h.feed(version + "tail");
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.c->get_error(), QString()); // no text of its own
    QVERIFY(h.s->written.isEmpty());
    QVERIFY(h.s->closed);
    QCOMPARE(err.count(), 0);
    QCOMPARE(h.c->receive_buffer_size(), 0);
    const QString message =
        u"127.0.0.1:5900 speaks no protocol version this client knows"_qs +
        (shown.isEmpty() ? QString() : u" (it sent \u201c"_qs + shown + u"\u201d)"_qs) +
        u". Check that it is a VNC server."_qs;
    QCOMPARE(h.c->get_error_message(), message);
    QCOMPARE(h.fx.log_texts(), QStringList{message});
}

void TstRfbHandshake::security_failures_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    const QByteArray v33("RFB 003.003\n"), v37("RFB 003.007\n"), v38("RFB 003.008\n");
    const QString refused = u"127.0.0.1:5900 refused the connection: "_qs;
    const QString no_type =
        u"Connection to 127.0.0.1:5900 failed: No supported security type available."_qs;
    const QString auth = u"Authentication with 127.0.0.1:5900 failed"_qs;
    const QString check = u". Check the password and try again."_qs;
    QTest::newRow("3.3 type 0 reason") << v33 << (u32(0) + counted("go away")) << "go away"
                                       << refused + u"\u201cgo away\u201d."_qs;
    QTest::newRow("3.3 type 5") << v33 << u32(5) << "No supported security type available"
                                << no_type;
    QTest::newRow("3.7 no types") << v37 << (u8(0) + counted("too many")) << "too many"
                                  << refused + u"\u201ctoo many\u201d."_qs;
    QTest::newRow("3.8 no types, empty reason")
        << v38 << (u8(0) + counted("")) << "<empty>"
        << u"127.0.0.1:5900 refused the connection without giving a reason. Check that this "
           "device may connect to the VNC server."_qs;
    QTest::newRow("3.8 only unsupported")
        << v38 << (u8(2) + u8(5) + u8(16)) << "No supported security type available" << no_type;
    QTest::newRow("3.3 auth failed") << v33 << (u32(2) + QByteArray(16, 'c') + u32(1))
                                     << "Authentication failed" << auth + check;
    QTest::newRow("3.7 auth failed") << v37 << (u8(1) + u8(2) + QByteArray(16, 'c') + u32(1))
                                     << "Authentication failed" << auth + check;
    QTest::newRow("3.8 auth failed with reason")
        << v38 << (u8(1) + u8(2) + QByteArray(16, 'c') + u32(1) + counted("Authentication failure"))
        << "Authentication failure" << auth + u": \u201cAuthentication failure\u201d"_qs + check;
    QTest::newRow("3.8 none, result failed") << v38 << (u8(1) + u8(1) + u32(2) + counted("nope"))
                                             << "nope" << auth + u": \u201cnope\u201d"_qs + check;
}

void TstRfbHandshake::security_failures() {
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(QString, message);
    RfbHarness h;
    h.s->open_fails = true; // leaves an earlier error text to be replaced
    QVERIFY(!h.c->connect_to_server(QStringLiteral("x"), 1));
    h.s->open_fails = false;
    h.open();
    h.c->set_password(QStringLiteral("pw")); // stored: the auth rows answer at once
    h.fx.clear_log();
    h.states.clear();
    // Byte by byte: every step must wait for its whole message.
    const QByteArray all = version + bytes;
    for (char ch : all)
        h.feed(QByteArray(1, ch));
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.states.last(), C::CS_ERROR);
    QCOMPARE(h.states.count(C::CS_ERROR), 1);
    // An empty reason from the server still replaces the error text.
    if (error == QLatin1String("<empty>"))
        error.clear();
    QCOMPARE(h.c->get_error(), error);
    QCOMPARE(h.c->get_error_message(), message);
    QCOMPARE(h.fx.log_texts(), QStringList{message});
    QVERIFY(h.s->closed);
    // In CS_ERROR nothing more is read, logged or queued.
    h.c->set_key_pressed(0x41);
    h.feed("more bytes");
    h.tick();
    QCOMPARE(h.c->receive_buffer_size(), 0);
    QCOMPARE(h.c->send_buffer_size(), 0);
    QCOMPARE(h.fx.log_texts().size(), 1);
}

void TstRfbHandshake::password_wait_and_key() {
    RfbHarness h;
    h.open();
    h.c->set_password(QStringLiteral("early")); // cleared by the next connect
    QVERIFY(h.c->connect_to_server(QStringLiteral("h"), 1));
    h.tick();
    h.feed("RFB 003.008\n");
    h.feed(u8(1) + u8(2));
    QCOMPARE(h.c->get_connection_state(), C::CS_WAITING_FOR_PASSWORD);
    // Nothing is processed while waiting, however many ticks pass.
    h.feed(QByteArray(16, 'x'));
    h.tick();
    QCOMPARE(h.c->get_connection_state(), C::CS_WAITING_FOR_PASSWORD);
    h.states.clear();
    h.c->set_password(QString());
    QCOMPARE(h.states, (QList<int>{C::CS_RECEIVE_VNC_AUTH_CHALLENGE}));
    h.s->take_written();
    h.tick();
    // An empty password is a password: the key is 8 zero bytes.
    QCOMPARE(h.s->take_written(),
             orvel_vnc::RfbUtil().des_encrypt(QByteArray(16, 'x'), QByteArray(8, '\0')));
    // set_password in another state only stores it.
    h.states.clear();
    h.c->set_password(QStringLiteral("x"));
    QVERIFY(h.states.isEmpty());
}

void TstRfbHandshake::key_from_password_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("10 chars: first 8") << "abcdefghij" << QByteArray("abcdefgh");
    QTest::newRow("3 chars: 5 zeros") << "abc" << QByteArray("abc\0\0\0\0\0", 8);
    QTest::newRow("low 8 bits") << QString(QChar(0x1e9)) << QByteArray("\xe9\0\0\0\0\0\0\0", 8);
}

void TstRfbHandshake::key_from_password() {
    QFETCH(QString, password);
    QFETCH(QByteArray, key);
    RfbHarness h;
    h.open();
    h.feed("RFB 003.003\n");
    h.c->set_password(password);
    h.s->take_written();
    const QByteArray challenge = QByteArray::fromHex("0123456789abcdeffedcba9876543210");
    h.feed(u32(2) + challenge);
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SECURITY_RESULT_MSG);
    QCOMPARE(h.s->take_written(), orvel_vnc::RfbUtil().des_encrypt(challenge, key));
}

void TstRfbHandshake::split_reads() {
    RfbHarness h;
    h.open();
    h.feed("RFB 0");
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_PROTOCOL_VERSION);
    QVERIFY(h.s->written.isEmpty());
    h.feed("03.007\n");
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SECURITY_MSG);
    h.feed(u8(1) + u8(1));
    h.s->take_written();
    const QByteArray init = server_init(320, 200, "a late name");
    h.feed(init.left(24));
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_INIT_MSG);
    h.feed(init.mid(24, 3));
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_INIT_MSG);
    QVERIFY(h.s->written.isEmpty());
    h.feed(init.mid(27));
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    QCOMPARE(h.c->get_desktop_name(), QStringLiteral("a late name"));
}

void TstRfbHandshake::ten_steps_per_tick() {
    RfbHarness h;
    h.establish();
    QSignalSpy bells(h.c, &C::bell_msg_received);
    h.feed(QByteArray(25, '\2'));
    QCOMPARE(bells.count(), 10);
    QCOMPARE(h.c->receive_buffer_size(), 15);
    // The next tick follows at the end of the frame.
    h.fx.engine().flush_end_of_frame();
    QCOMPARE(bells.count(), 25);
    QCOMPARE(h.c->receive_buffer_size(), 0);
    // Exactly 10 complete messages leave nothing to continue with.
    h.feed(QByteArray(10, '\2'));
    QCOMPARE(bells.count(), 35);
    QCOMPARE(h.c->process_received(), 0);
}

void TstRfbHandshake::stream_failures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("error"); // the socket's
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("message");
    using E = QAbstractSocket::SocketError;
    QTest::newRow("closed") << int(orvel_vnc::RfbStream::STATUS_NOT_CONNECTED)
                            << int(E::UnknownSocketError) << QString()
                            << u"Connection to 127.0.0.1:5900 lost: the VNC server closed the "
                               "connection. Is it still running?"_qs;
    QTest::newRow("reset") << int(orvel_vnc::RfbStream::STATUS_NOT_CONNECTED)
                           << int(E::RemoteHostClosedError) << u"Connection reset by peer"_qs
                           << u"Connection to 127.0.0.1:5900 lost: the VNC server closed the "
                              "connection. Is it still running?"_qs;
    QTest::newRow("error") << int(orvel_vnc::RfbStream::STATUS_ERROR) << int(E::NetworkError)
                           << u"No route to host"_qs
                           << u"Connection to 127.0.0.1:5900 lost: no route to host. Check this "
                              "device's network connection."_qs;
}

void TstRfbHandshake::stream_failures() {
    QFETCH(int, status);
    QFETCH(int, error);
    QFETCH(QString, words);
    QFETCH(QString, message);
    RfbHarness h;
    h.establish();
    QSignalSpy err(h.c, &C::connection_error);
    h.s->status = status;
    h.s->error = QAbstractSocket::SocketError(error);
    h.s->error_words = words;
    h.tick();
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.c->get_error(), QString::number(status));
    QCOMPARE(h.c->get_error_message(), message);
    QCOMPARE(h.fx.log_texts(), QStringList{message});
    QCOMPARE(err.count(), 1);
    QCOMPARE(err.at(0).at(0).toInt(), status);
    // Reported once: the timers stop and further ticks do nothing.
    QVERIFY(h.c->read_data_timer()->is_stopped());
    QVERIFY(h.c->update_pointer_timer()->is_stopped());
    h.fx.engine().advance(1.0);
    h.tick();
    QCOMPARE(err.count(), 1);
    QCOMPARE(h.fx.log_texts().size(), 1);
    // A retry reconnects with the same address and port.
    h.s->status = orvel_vnc::RfbStream::STATUS_CONNECTED;
    QVERIFY(h.c->connect_to_server(h.c->get_remote_address(), h.c->get_remote_port()));
    QCOMPARE(h.s->opens, 2);
    h.tick();
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_PROTOCOL_VERSION);
    QCOMPARE(h.c->get_error(), QString::number(status)); // never cleared
}

void TstRfbHandshake::connect_cannot_start() {
    RfbHarness h;
    h.s->open_fails = true;
    QVERIFY(!h.c->connect_to_server(QStringLiteral("x"), 5900));
    QCOMPARE(h.states, (QList<int>{C::CS_CONNECTING, C::CS_ERROR}));
    QCOMPARE(h.c->get_error(), QStringLiteral("Failed to initialize connection"));
    const QString message =
        u"Could not connect to x:5900: not a valid address or port. Check both."_qs;
    QCOMPARE(h.c->get_error_message(), message);
    QCOMPARE(h.fx.log_texts(), QStringList{message});
    QVERIFY(h.c->read_data_timer()->is_stopped());
}

void TstRfbHandshake::timers_and_send_queue() {
    RfbHarness h;
    QVERIFY(h.c->read_data_timer()->is_stopped());
    QVERIFY(h.c->send_data_timer()->is_stopped());
    QVERIFY(h.c->update_pointer_timer()->is_stopped());
    h.s->status = orvel_vnc::RfbStream::STATUS_CONNECTING;
    QVERIFY(h.c->connect_to_server(QStringLiteral("x"), 5900));
    QVERIFY(!h.c->read_data_timer()->is_stopped());
    h.fx.engine().advance(0.1);
    QCOMPARE(h.c->get_connection_state(), C::CS_CONNECTING);
    // The read timer's ticks run the handshake; the stream takes 5 bytes a write.
    const double frame = 1.0 / h.fx.engine().target_fps();
    h.s->status = orvel_vnc::RfbStream::STATUS_CONNECTED;
    h.s->accept_per_write = 5;
    h.s->push("RFB 003.008\n");
    h.fx.engine().advance(frame);
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SECURITY_MSG);
    QVERIFY(h.s->written.startsWith("RFB 0"));
    QVERIFY(h.s->written.size() < 12);
    QVERIFY(!h.c->send_data_timer()->is_stopped());
    h.fx.engine().advance(frame * 3);
    QCOMPARE(h.s->written, QByteArray("RFB 003.008\n"));
    QVERIFY(h.c->send_data_timer()->is_stopped());
    // A failing write keeps the bytes for the next tick.
    h.s->fail_writes = true;
    h.s->take_written();
    h.s->push(u8(1) + u8(1));
    h.fx.engine().advance(frame);
    QCOMPARE(h.c->send_buffer_size(), 1);
    h.s->fail_writes = false;
    h.fx.engine().advance(frame);
    QCOMPARE(h.s->written, u8(1));
    QCOMPARE(h.c->send_buffer_size(), 0);
}

void TstRfbHandshake::oversized_handshake_fields_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray v38("RFB 003.008\n"), ok_none = u8(1) + u8(1) + u32(0);
    QTest::newRow("reason 64 KiB + 1")
        << (v38 + u8(0) + u32(65537)) << "Security failure reason too long";
    QTest::newRow("result reason 4 GiB")
        << (v38 + u8(1) + u8(1) + u32(1) + u32(0xffffffff)) << "Security result reason too long";
    QTest::newRow("desktop name 64 KiB + 1")
        << (v38 + ok_none + u16(10) + u16(10) + server_pixel_format() + u32(65537))
        << "Desktop name too long";
    QTest::newRow("desktop 16385 wide")
        << (v38 + ok_none + u16(16385) + u16(10) + server_pixel_format() + u32(0))
        << "Desktop size too large: 16385x10";
    QTest::newRow("desktop 65535 high")
        << (v38 + ok_none + u16(10) + u16(65535) + server_pixel_format() + u32(0))
        << "Desktop size too large: 10x65535";
}

void TstRfbHandshake::oversized_handshake_fields() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    RfbHarness h;
    h.open();
    QSignalSpy established(h.c, &C::connection_established);
    h.feed(bytes);
    for (int i = 0; i < 5; ++i)
        h.tick();
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.c->get_error(), error);
    QCOMPARE(established.count(), 0);
    QVERIFY(h.c->get_desktop_fb()->image().isNull());
}

void TstRfbHandshake::secrets_never_logged() {
    RfbHarness h;
    h.open();
    h.feed("RFB 003.008\n");
    h.feed(u8(1) + u8(2));
    h.c->set_password(QStringLiteral("hunter2pw"));
    h.feed(QByteArray(16, 'c') + u32(0) + server_init(100, 100, "d"));
    QCOMPARE(h.c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
    h.c->send_text(QStringLiteral("typedword"));
    h.c->send_clipboard(QStringLiteral("clipsecret"));
    platform::InputEvent ev;
    ev.kind = platform::InputEvent::Key;
    ev.text = QStringLiteral("q");
    ev.pressed = true;
    h.c->process_key_event(ev);
    h.feed(server_cut_text("servercliptext"));
    QVERIFY(!h.fx.log().isEmpty()); // debug traces exist
    for (const auto& e : h.fx.log()) {
        const QString t = rlib::to_text(e.content);
        for (const char* secret : {"hunter2", "typedword", "clipsecret", "servercliptext"})
            QVERIFY2(!t.contains(QLatin1String(secret)), qPrintable(t));
    }
}

// A server that floods the client while it waits for the password fills the
// receive buffer up to its cap only; the rest stays in the stream.
void TstRfbHandshake::receive_buffer_is_bounded() {
    RfbHarness h;
    C::Limits limits;
    limits.max_receive_buffer = 1000;
    h.c->set_limits(limits);
    h.open();
    h.feed(QByteArray("RFB 003.008\n") + u8(1) + u8(2));
    QCOMPARE(h.c->get_connection_state(), C::CS_WAITING_FOR_PASSWORD);
    for (int i = 0; i < 5; ++i)
        h.s->push(QByteArray(600, char('a' + i)));
    for (int i = 0; i < 20; ++i)
        h.tick();
    QCOMPARE(h.c->receive_buffer_size(), 1000);
    QCOMPARE(h.s->chunks.size(), 4); // 200 bytes of the second chunk are still unread
    h.c->set_password(QStringLiteral("pw"));
    h.tick(); // the challenge answered, then a SecurityResult that is no such thing
    QCOMPARE(h.c->get_connection_state(), C::CS_ERROR);
    QCOMPARE(h.c->receive_buffer_size(), 0);
}

// A dialog that knows the password answers inside the state signal: the
// challenge in the same read is answered in the same tick.
void TstRfbHandshake::password_from_the_waiting_listener() {
    RfbHarness h;
    h.open();
    QObject::connect(h.c, &C::connection_state_changed, [&](int st) {
        if (st == C::CS_WAITING_FOR_PASSWORD)
            h.c->set_password(QStringLiteral("abc"));
    });
    h.feed("RFB 003.007\n");
    h.s->take_written();
    h.states.clear();
    const QByteArray challenge(16, 'q');
    h.feed(u8(1) + u8(2) + challenge);
    QCOMPARE(h.states, (QList<int>{C::CS_WAITING_FOR_PASSWORD, C::CS_RECEIVE_VNC_AUTH_CHALLENGE,
                                   C::CS_RECEIVE_SECURITY_RESULT_MSG}));
    QCOMPARE(h.s->take_written(),
             u8(2) + orvel_vnc::RfbUtil().des_encrypt(challenge, QByteArray("abc\0\0\0\0\0", 8)));
}

QTEST_MAIN(TstRfbHandshake)
#include "tst_rfb_handshake.moc"
