#pragma once
// liblo's command-line tools as OSC peers on loopback.

#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QUdpSocket>

namespace osc_test {

const QHostAddress LOOPBACK = QHostAddress::LocalHost;

inline int free_udp_port() {
    QUdpSocket s;
    s.bind(LOOPBACK, 0);
    return s.localPort();
}

// oscdump on a free loopback port, its lines as they come.
struct Dump {
    Dump() {
        port = free_udp_port();
        proc.start(QStringLiteral("oscdump"), {QStringLiteral("-L"), QString::number(port)});
        proc.waitForStarted();
    }
    ~Dump() {
        proc.kill();
        proc.waitForFinished();
    }
    QStringList lines() {
        buffer += proc.readAllStandardOutput();
        QStringList out;
        for (const QByteArray& l : buffer.split('\n'))
            if (!l.trimmed().isEmpty())
                out << QString::fromUtf8(l.trimmed());
        return out;
    }
    // The lines for one address (oscdump may put a time tag in front).
    QStringList lines_of(const QString& address) {
        QStringList out;
        for (const QString& l : lines()) {
            const qsizetype at = l.indexOf(address + QLatin1Char(' '));
            if (at >= 0)
                out << l.mid(at);
        }
        return out;
    }
    QProcess proc;
    QByteArray buffer;
    int port = 0;
};

inline bool oscsend(int port, const QString& address, const QString& types,
                    const QStringList& values) {
    return QProcess::execute(
               QStringLiteral("oscsend"),
               QStringList{QStringLiteral("127.0.0.1"), QString::number(port), address, types} +
                   values) == 0;
}

} // namespace osc_test
