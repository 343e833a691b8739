// The messages of connection failures: every socket error a client meets and
// every protocol failure, with the address, the socket's words and what to try.
#include "rlib/net_failure.h"

#include <QtTest>

#include <cerrno>

using rlib::NetFailure;
using E = QAbstractSocket::SocketError;
using K = NetFailure::Kind;

Q_DECLARE_METATYPE(NetFailure)

namespace {
NetFailure socket(E error, const QString& words = {}, bool established = false) {
    NetFailure f;
    f.socket_error = error;
    f.words = words;
    f.connected = f.established = established;
    return f;
}

NetFailure of(K kind, const QString& reason = {}, double seconds = 0, bool connected = false,
              bool established = false) {
    NetFailure f;
    f.kind = kind;
    f.reason = reason;
    f.seconds = seconds;
    f.connected = connected;
    f.established = established;
    return f;
}
} // namespace

class TstNetFailure : public QObject {
    Q_OBJECT
  private slots:
    void messages_data();
    void messages();
    void endpoints_data();
    void endpoints();
    void errno_values_data();
    void errno_values();
};

void TstNetFailure::messages_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<NetFailure>("failure");
    QTest::addColumn<QString>("message");
    const QString h = QStringLiteral("10.0.0.5");
    // Before the session: the socket's own words, lower-cased into the sentence.
    QTest::newRow("refused") << h << socket(E::ConnectionRefusedError, u"Connection refused"_qs)
                             << u"Could not connect to 10.0.0.5:5901: connection refused. Is the "
                                "VNC server running?"_qs;
    QTest::newRow("refused, no words")
        << h << socket(E::ConnectionRefusedError)
        << u"Could not connect to 10.0.0.5:5901: connection refused. Is the VNC server running?"_qs;
    QTest::newRow("host not found")
        << u"nowhere.invalid"_qs << socket(E::HostNotFoundError, u"Host not found"_qs)
        << u"nowhere.invalid: host not found. Check the address."_qs;
    QTest::newRow("timeout") << h << socket(E::SocketTimeoutError, u"Connection timed out"_qs)
                             << u"10.0.0.5:5901 did not answer. Check the address and that the "
                                "VNC server is running there."_qs;
    QTest::newRow("closed at once")
        << h << socket(E::RemoteHostClosedError)
        << u"10.0.0.5:5901 closed the connection before the session began. Check that it is a "
           "VNC server and that it lets this device in."_qs;
    QTest::newRow("network") << h << socket(E::NetworkError, u"Network unreachable"_qs)
                             << u"Could not connect to 10.0.0.5:5901: network unreachable. "
                                "Check this device's network connection."_qs;
    QTest::newRow("access") << h << socket(E::SocketAccessError, u"Permission denied."_qs)
                            << u"Could not connect to 10.0.0.5:5901: permission denied. This "
                               "device does not allow the connection; check its network "
                               "permissions."_qs;
    QTest::newRow("resources") << h << socket(E::SocketResourceError, u"Too many open files"_qs)
                               << u"Could not connect to 10.0.0.5:5901: too many open files. "
                                  "Close some tasks and try again."_qs;
    QTest::newRow("other, acronym kept")
        << h << socket(E::SslHandshakeFailedError, u"SSL handshake failed"_qs)
        << u"Could not connect to 10.0.0.5:5901: SSL handshake failed. Check the address and "
           "this device's network connection."_qs;
    // During the session: the connection is lost.
    QTest::newRow("lost: closed") << h << socket(E::RemoteHostClosedError, {}, true)
                                  << u"Connection to 10.0.0.5:5901 lost: the VNC server closed "
                                     "the connection. Is it still running?"_qs;
    QTest::newRow("lost: network")
        << h << socket(E::NetworkError, u"Network unreachable"_qs, true)
        << u"Connection to 10.0.0.5:5901 lost: network unreachable. Check this device's network "
           "connection."_qs;
    QTest::newRow("lost: other") << h << socket(E::UnknownSocketError, u"Bad file descriptor"_qs, true)
                                 << u"Connection to 10.0.0.5:5901 lost: bad file descriptor."_qs;
    // What the client itself sees.
    QTest::newRow("no address") << QString() << of(K::BadAddress)
                                << u"Could not connect: no server address. Enter the VNC "
                                   "server's address."_qs;
    QTest::newRow("bad address") << u"a b"_qs << of(K::BadAddress)
                                 << u"Could not connect to a b:5901: not a valid address or port. "
                                    "Check both."_qs;
    QTest::newRow("no answer") << h << of(K::NoAnswer, {}, 30)
                               << u"10.0.0.5:5901 did not answer in 30 s. Check the address and "
                                  "that the VNC server is running there."_qs;
    QTest::newRow("silent after connect")
        << h << of(K::NoAnswer, {}, 30, true)
        << u"10.0.0.5:5901 took the connection but sent nothing in 30 s. Check that it is a VNC "
           "server."_qs;
    QTest::newRow("stalled") << h << of(K::Stalled, {}, 30, true, true)
                             << u"Connection to 10.0.0.5:5901 ended: the VNC server took no data "
                                "for 30 s. Check this device's network connection."_qs;
    // The protocol: the server's words are quoted, the client's end a sentence.
    QTest::newRow("server reason") << h << of(K::ServerReason, u"Too many security failures"_qs)
                                   << u"10.0.0.5:5901 refused the connection: \u201cToo many "
                                      "security failures\u201d."_qs;
    QTest::newRow("server reason, empty")
        << h << of(K::ServerReason)
        << u"10.0.0.5:5901 refused the connection without giving a reason. Check that this "
           "device may connect to the VNC server."_qs;
    QTest::newRow("server reason, markup kept as text")
        << h << of(K::ServerReason, u"<b>full</b>"_qs)
        << u"10.0.0.5:5901 refused the connection: \u201c<b>full</b>\u201d."_qs;
    QTest::newRow("auth") << h << of(K::AuthFailed)
                          << u"Authentication with 10.0.0.5:5901 failed. Check the password and "
                             "try again."_qs;
    QTest::newRow("auth with reason")
        << h << of(K::AuthFailed, u"Authentication failure"_qs)
        << u"Authentication with 10.0.0.5:5901 failed: \u201cAuthentication failure\u201d. Check "
           "the password and try again."_qs;
    QTest::newRow("version") << h << of(K::Version, u"RFB 004.001"_qs)
                             << u"10.0.0.5:5901 speaks no protocol version this client knows (it "
                                "sent \u201cRFB 004.001\u201d). Check that it is a VNC server."_qs;
    QTest::newRow("version, nothing printable")
        << h << of(K::Version)
        << u"10.0.0.5:5901 speaks no protocol version this client knows. Check that it is a VNC "
           "server."_qs;
    QTest::newRow("protocol in the handshake")
        << h << of(K::Protocol, u"No supported security type available"_qs, 0, true)
        << u"Connection to 10.0.0.5:5901 failed: No supported security type available."_qs;
    QTest::newRow("protocol in the session")
        << h << of(K::Protocol, u"Desktop name too long."_qs, 0, true, true)
        << u"Connection to 10.0.0.5:5901 ended: Desktop name too long."_qs;
}

void TstNetFailure::messages() {
    QFETCH(QString, host);
    QFETCH(NetFailure, failure);
    QFETCH(QString, message);
    QCOMPARE(rlib::net_failure_text(host, 5901, QStringLiteral("VNC server"), failure), message);
}

void TstNetFailure::endpoints_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("IPv4") << u"127.0.0.1"_qs << u"127.0.0.1:5900"_qs;
    QTest::newRow("name") << u"desk.local"_qs << u"desk.local:5900"_qs;
    QTest::newRow("IPv6") << u"::1"_qs << u"[::1]:5900"_qs;
    QTest::newRow("empty") << QString() << u":5900"_qs;
}

void TstNetFailure::endpoints() {
    QFETCH(QString, host);
    QFETCH(QString, endpoint);
    QCOMPARE(rlib::endpoint_text(host, 5900), endpoint);
}

void TstNetFailure::errno_values_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("socket_error");
    QTest::newRow("ECONNREFUSED") << ECONNREFUSED << int(E::ConnectionRefusedError);
    QTest::newRow("ECONNRESET") << ECONNRESET << int(E::RemoteHostClosedError);
    QTest::newRow("EPIPE") << EPIPE << int(E::RemoteHostClosedError);
    QTest::newRow("ETIMEDOUT") << ETIMEDOUT << int(E::SocketTimeoutError);
    QTest::newRow("ENETUNREACH") << ENETUNREACH << int(E::NetworkError);
    QTest::newRow("EHOSTUNREACH") << EHOSTUNREACH << int(E::NetworkError);
    QTest::newRow("EACCES") << EACCES << int(E::SocketAccessError);
    QTest::newRow("EMFILE") << EMFILE << int(E::SocketResourceError);
    QTest::newRow("EINVAL") << EINVAL << int(E::UnknownSocketError);
}

void TstNetFailure::errno_values() {
    QFETCH(int, error);
    QFETCH(int, socket_error);
    QCOMPARE(int(rlib::socket_error_of_errno(error)), socket_error);
}

QTEST_APPLESS_MAIN(TstNetFailure)
#include "tst_net_failure.moc"
