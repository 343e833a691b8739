#pragma once

#include "x_display.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tuvi_test {

// A real Xtigervnc server on a free loopback port, with the X clients a test runs
// on its display; the server and the clients stop when it goes.
class XtigervncServer : public XDisplay {
  public:
    struct Options {
        int width = 320;
        int height = 200;
        QString desktop_name = QStringLiteral("tuvi test desk");
        QString password; // empty: no authentication, else VNC Authentication
        int port = 0;     // 0: a free loopback port
    };

    XtigervncServer() = default;
    ~XtigervncServer();
    XtigervncServer(const XtigervncServer&) = delete;
    XtigervncServer& operator=(const XtigervncServer&) = delete;

    // False when the server did not come up (after a few tries on other ports).
    bool start(const Options& options);
    void stop();

    int port() const { return mPort; }

  private:
    bool write_password_file(const QString& password, QString* file);

    QTemporaryDir mDir;
    QProcess mServer;
    int mPort = -1;
};

// A TCP port on loopback that was free a moment ago.
int free_tcp_port();

} // namespace tuvi_test
