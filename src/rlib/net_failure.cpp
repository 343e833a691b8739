#include "net_failure.h"

#include <QHostAddress>

#include <cerrno>
#include <cmath>

namespace rlib {

namespace {
using E = QAbstractSocket::SocketError;
using K = NetFailure::Kind;

// The socket's words as part of a sentence: "Connection refused" ->
// "connection refused" (an acronym such as "SSL" keeps its case), no final stop.
QString in_sentence(QString words, const QString& fallback) {
    words = words.trimmed();
    while (words.endsWith(u'.'))
        words.chop(1);
    if (words.isEmpty())
        return fallback;
    if (words.size() < 2 || !words[1].isUpper())
        words[0] = words[0].toLower();
    return words;
}

// A text of the server's or the decoder's as the end of a sentence.
QString closed(const QString& text) {
    const QString t = text.trimmed();
    return t.endsWith(u'.') || t.endsWith(u'!') || t.endsWith(u'?') ? t : t + u'.';
}

QString quoted(const QString& text) {
    return QStringLiteral("\u201c") + text.trimmed() + QStringLiteral("\u201d");
}

QString seconds_text(double seconds) {
    return QString::number(std::lround(seconds)) + QStringLiteral(" s");
}

QString socket_text(const QString& host, const QString& ep, const QString& server,
                    const NetFailure& f) {
    if (f.socket_error == E::HostNotFoundError)
        return host + QStringLiteral(": host not found. Check the address.");
    if (f.established) {
        switch (f.socket_error) {
        case E::RemoteHostClosedError:
            return QStringLiteral("Connection to ") + ep + QStringLiteral(" lost: the ") + server +
                   QStringLiteral(" closed the connection. Is it still running?");
        case E::NetworkError:
        case E::SocketTimeoutError:
            return QStringLiteral("Connection to ") + ep + QStringLiteral(" lost: ") +
                   in_sentence(f.words, QStringLiteral("network error")) +
                   QStringLiteral(". Check this device's network connection.");
        default:
            return QStringLiteral("Connection to ") + ep + QStringLiteral(" lost: ") +
                   in_sentence(f.words, QStringLiteral("unknown error")) + u'.';
        }
    }
    const QString could_not = QStringLiteral("Could not connect to ") + ep + QStringLiteral(": ");
    switch (f.socket_error) {
    case E::ConnectionRefusedError:
        return could_not + in_sentence(f.words, QStringLiteral("connection refused")) +
               QStringLiteral(". Is the ") + server + QStringLiteral(" running?");
    case E::SocketTimeoutError:
        return ep + QStringLiteral(" did not answer. Check the address and that the ") + server +
               QStringLiteral(" is running there.");
    case E::RemoteHostClosedError:
        return ep + QStringLiteral(" closed the connection before the session began. Check "
                                   "that it is a ") +
               server + QStringLiteral(" and that it lets this device in.");
    case E::NetworkError:
        return could_not + in_sentence(f.words, QStringLiteral("network unreachable")) +
               QStringLiteral(". Check this device's network connection.");
    case E::SocketAccessError:
        return could_not + in_sentence(f.words, QStringLiteral("permission denied")) +
               QStringLiteral(". This device does not allow the connection; check its network "
                              "permissions.");
    case E::SocketResourceError:
        return could_not + in_sentence(f.words, QStringLiteral("out of resources")) +
               QStringLiteral(". Close some tasks and try again.");
    default:
        return could_not + in_sentence(f.words, QStringLiteral("unknown error")) +
               QStringLiteral(". Check the address and this device's network connection.");
    }
}
} // namespace

QString endpoint_text(const QString& host, int port) {
    QHostAddress address;
    const bool v6 = address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol;
    return (v6 ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

QString net_failure_text(const QString& host, int port, const QString& server,
                         const NetFailure& f) {
    const QString ep = endpoint_text(host, port);
    switch (f.kind) {
    case K::Socket:
        return socket_text(host, ep, server, f);
    case K::BadAddress:
        if (host.trimmed().isEmpty())
            return QStringLiteral("Could not connect: no server address. Enter the ") + server +
                   QStringLiteral("'s address.");
        return QStringLiteral("Could not connect to ") + ep +
               QStringLiteral(": not a valid address or port. Check both.");
    case K::NoAnswer: {
        const QString in = f.seconds > 0 ? QStringLiteral(" in ") + seconds_text(f.seconds) : QString();
        if (f.established)
            return QStringLiteral("Connection to ") + ep + QStringLiteral(" lost: no answer") + in +
                   QStringLiteral(". Check this device's network connection.");
        if (f.connected)
            return ep + QStringLiteral(" took the connection but sent nothing") + in +
                   QStringLiteral(". Check that it is a ") + server + QStringLiteral(".");
        return ep + QStringLiteral(" did not answer") + in +
               QStringLiteral(". Check the address and that the ") + server +
               QStringLiteral(" is running there.");
    }
    case K::ServerReason:
        if (f.reason.trimmed().isEmpty())
            return ep + QStringLiteral(" refused the connection without giving a reason. Check "
                                       "that this device may connect to the ") +
                   server + u'.';
        return ep + QStringLiteral(" refused the connection: ") + quoted(f.reason) + u'.';
    case K::AuthFailed:
        return QStringLiteral("Authentication with ") + ep + QStringLiteral(" failed") +
               (f.reason.trimmed().isEmpty() ? QString() : QStringLiteral(": ") + quoted(f.reason)) +
               QStringLiteral(". Check the password and try again.");
    case K::Version:
        return ep + QStringLiteral(" speaks no protocol version this client knows") +
               (f.reason.trimmed().isEmpty() ? QString()
                                             : QStringLiteral(" (it sent ") + quoted(f.reason) + u')') +
               QStringLiteral(". Check that it is a ") + server + QStringLiteral(".");
    case K::Protocol:
        return QStringLiteral("Connection to ") + ep +
               (f.established ? QStringLiteral(" ended: ") : QStringLiteral(" failed: ")) +
               closed(f.reason);
    case K::Stalled:
        return QStringLiteral("Connection to ") + ep + QStringLiteral(" ended: the ") + server +
               QStringLiteral(" took no data") +
               (f.seconds > 0 ? QStringLiteral(" for ") + seconds_text(f.seconds) : QString()) +
               QStringLiteral(". Check this device's network connection.");
    }
    return QStringLiteral("Could not connect to ") + ep + u'.';
}

QAbstractSocket::SocketError socket_error_of_errno(int error) {
    switch (error) {
    case ECONNREFUSED:
        return E::ConnectionRefusedError;
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED:
        return E::RemoteHostClosedError;
    case ETIMEDOUT:
        return E::SocketTimeoutError;
    case ENETUNREACH:
    case ENETDOWN:
    case ENETRESET:
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return E::NetworkError;
    case EACCES:
    case EPERM:
        return E::SocketAccessError;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return E::SocketResourceError;
    case EADDRNOTAVAIL:
        return E::SocketAddressNotAvailableError;
    default:
        return E::UnknownSocketError;
    }
}

} // namespace rlib
