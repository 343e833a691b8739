#include "x11vnc_server.h"

#include "xtigervnc_server.h"

#include <QDebug>

namespace tuvi_test {

X11vncServer::~X11vncServer() {
    stop();
}

bool X11vncServer::start(const Options& options) {
    // Xvfb picks a free display itself and writes its number to stdout.
    mXvfb.setProcessChannelMode(QProcess::SeparateChannels);
    mXvfb.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                 QStringLiteral("%1x%2x24").arg(options.width).arg(options.height)});
    if (!mXvfb.waitForStarted(10000))
        return false;
    const QByteArray line = read_first_line(mXvfb, 15000);
    if (line.isEmpty())
        return false;
    mDisplay = QLatin1Char(':') + QString::fromLatin1(line.trimmed());
    // The port is one that was free a moment ago (retried if it was taken).
    for (int attempt = 0; attempt < 5; ++attempt) {
        mPort = free_tcp_port();
        mVnc.setProcessChannelMode(QProcess::SeparateChannels);
        mVnc.start(QStringLiteral("x11vnc"),
                   QStringList{QStringLiteral("-display"), mDisplay, QStringLiteral("-rfbport"),
                               QString::number(mPort), QStringLiteral("-localhost"),
                               QStringLiteral("-nopw"), QStringLiteral("-shared"),
                               QStringLiteral("-forever"), QStringLiteral("-quiet")} +
                       options.extra_args);
        if (!mVnc.waitForStarted(10000))
            return false;
        if (wait_listening(mPort, mVnc, 15000))
            return true;
        stop_process(mVnc);
        qWarning() << "x11vnc did not come up:" << mVnc.readAllStandardError().right(500);
    }
    return false;
}

void X11vncServer::stop() {
    stop_clients();
    stop_process(mVnc);
    stop_process(mXvfb);
}

} // namespace tuvi_test
