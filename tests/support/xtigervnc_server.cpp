#include "xtigervnc_server.h"

#include <QDebug>
#include <QFile>
#include <QTcpServer>

namespace tuvi_test {

int free_tcp_port() {
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : -1;
}

XtigervncServer::~XtigervncServer() {
    stop();
}

bool XtigervncServer::write_password_file(const QString& password, QString* file) {
    QProcess pw;
    pw.start(QStringLiteral("tigervncpasswd"), {QStringLiteral("-f")});
    pw.write(password.toLatin1() + "\n");
    pw.closeWriteChannel();
    if (!pw.waitForFinished(10000) || pw.exitCode() != 0)
        return false;
    *file = mDir.filePath(QStringLiteral("passwd"));
    QFile f(*file);
    return f.open(QIODevice::WriteOnly) && f.write(pw.readAllStandardOutput()) > 0;
}

bool XtigervncServer::start(const Options& options) {
    QStringList security = {QStringLiteral("-SecurityTypes"), QStringLiteral("None")};
    if (!options.password.isEmpty()) {
        QString file;
        if (!write_password_file(options.password, &file))
            return false;
        security = {QStringLiteral("-SecurityTypes"), QStringLiteral("VncAuth"),
                    QStringLiteral("-PasswordFile"), file};
    }
    // The server picks a free display itself and writes its number to stdout;
    // the port is the given one or one that was free a moment ago (retried if it
    // was taken).
    for (int attempt = 0; attempt < 5; ++attempt) {
        mPort = options.port > 0 ? options.port : free_tcp_port();
        mLog.clear();
        mServer.setProcessChannelMode(QProcess::SeparateChannels);
        mServer.start(QStringLiteral("Xtigervnc"),
                      QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                  QStringLiteral("-rfbport"), QString::number(mPort),
                                  QStringLiteral("-localhost"), QStringLiteral("-nolisten"),
                                  QStringLiteral("tcp"), QStringLiteral("-geometry"),
                                  QStringLiteral("%1x%2").arg(options.width).arg(options.height),
                                  QStringLiteral("-depth"), QStringLiteral("24"),
                                  QStringLiteral("-desktop"), options.desktop_name,
                                  QStringLiteral("-AlwaysShared")} +
                          security);
        if (!mServer.waitForStarted(10000))
            return false;
        const QByteArray line = read_first_line(mServer, 15000);
        mDisplay = QLatin1Char(':') + QString::fromLatin1(line.trimmed());
        // Listening once a plain TCP connect succeeds.
        if (!line.isEmpty() && wait_listening(mPort, mServer, 15000))
            return true;
        mServer.kill();
        mServer.waitForFinished(3000);
        qWarning() << "Xtigervnc did not come up:" << log().right(500);
        if (options.port > 0)
            break;
    }
    return false;
}

QString XtigervncServer::log() {
    mLog += mServer.readAllStandardError();
    return QString::fromLocal8Bit(mLog);
}

void XtigervncServer::stop() {
    stop_clients();
    stop_process(mServer);
}

} // namespace tuvi_test
