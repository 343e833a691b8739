#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tuvi_test {

// A real Xtigervnc server on a free loopback port, with the X clients a test runs
// on its display; the server and the clients stop when it goes.
class XtigervncServer {
  public:
    struct Options {
        int width = 320;
        int height = 200;
        QString desktop_name = QStringLiteral("tuvi test desk");
        QString password; // empty: no authentication, else VNC Authentication
    };

    XtigervncServer() = default;
    ~XtigervncServer();
    XtigervncServer(const XtigervncServer&) = delete;
    XtigervncServer& operator=(const XtigervncServer&) = delete;

    // False when the server did not come up (after a few tries on other ports).
    bool start(const Options& options);
    void stop();

    int port() const { return mPort; }
    QString display() const { return mDisplay; }

    // An X client on the server's display, kept running until the server stops
    // (null when it does not start).
    QProcess* start_x(const QString& program, const QStringList& args);
    // Runs an X client to its end: its standard output, or "<timeout>".
    QString run_x(const QString& program, const QStringList& args);

  private:
    bool write_password_file(const QString& password, QString* file);
    QProcessEnvironment x_environment() const;

    QTemporaryDir mDir;
    QProcess mServer;
    QList<QProcess*> mClients;
    QString mDisplay;
    int mPort = -1;
};

// A TCP port on loopback that was free a moment ago.
int free_tcp_port();

} // namespace tuvi_test
