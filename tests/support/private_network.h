#pragma once

#include <QList>
#include <QNetworkInterface>
#include <QProcess>
#include <QString>

namespace tuvi_test {

// True inside a private network namespace: nothing but loopback is up, so
// nothing a test or bench sends can leave the machine.
inline bool in_private_namespace() {
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : all)
        if (!(i.flags() & QNetworkInterface::IsLoopBack) && (i.flags() & QNetworkInterface::IsUp))
            return false;
    return true;
}

// `ip addr add|del CIDR dev lo`; true when it succeeded (needs CAP_NET_ADMIN).
inline bool loopback_address(const QString& verb, const QString& cidr) {
    QProcess ip;
    ip.start(QStringLiteral("ip"),
             {QStringLiteral("addr"), verb, cidr, QStringLiteral("dev"), QStringLiteral("lo")});
    return ip.waitForFinished(5000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

} // namespace tuvi_test
