#pragma once

#include "x_display.h"

#include <QProcess>
#include <QStringList>

namespace tuvi_test {

// x11vnc serving an Xvfb display on a free loopback port, without
// authentication, with the X clients a test runs on the display; the servers
// and the clients stop when it goes.
class X11vncServer : public XDisplay {
  public:
    struct Options {
        int width = 320;
        int height = 200;
        QStringList extra_args; // more x11vnc options
    };

    X11vncServer() = default;
    ~X11vncServer();
    X11vncServer(const X11vncServer&) = delete;
    X11vncServer& operator=(const X11vncServer&) = delete;

    // False when a server did not come up (after a few tries on other ports).
    bool start(const Options& options);
    void stop();

    int port() const { return mPort; }

  private:
    QProcess mXvfb;
    QProcess mVnc;
    int mPort = -1;
};

} // namespace tuvi_test
