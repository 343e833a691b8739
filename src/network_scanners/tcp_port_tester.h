#pragma once

#include <QHostAddress>
#include <QObject>

class QTcpSocket;

namespace platform {
class Timer;
}

namespace network_scanners {

// Tests one TCP port at a time without blocking: `test` starts a connection
// attempt, and each tick of "check_status_timer" reports its outcome once. A
// port whose server accepted the connection is open, also when the server has
// closed it again by the tick (a server refusing the address does that).
class TcpPortTester : public QObject {
    Q_OBJECT
public:
    static constexpr double CHECK_INTERVAL = 0.2;

    TcpPortTester();
    ~TcpPortTester() override;

    // Drops the previous attempt and connects to address and port. When the
    // attempt cannot start, emits port_closed and removes itself; later calls
    // do nothing.
    void test(const QString& address, int port);
    // Drops the previous attempt and reports port as open at the next tick,
    // without connecting: a port known to be open.
    void report_open(int port);
    // Ends the current attempt; test() may start another.
    void stop();
    bool failed() const { return mFailed; }
    // Why the attempt could not start, once failed.
    QString failure() const { return mFailure; }
    platform::Timer* check_status_timer() const { return mCheckStatusTimer; }

signals:
    void port_open(int port);
    void port_closed(int port);
    // The connection was accepted; port_open follows at the next tick, unless
    // the attempt is dropped before.
    void answered(int port);

private:
    void check_status();
    void fail(const QString& why);

    QTcpSocket* mSocket = nullptr;
    platform::Timer* mCheckStatusTimer = nullptr;
    int mPort = 0;
    bool mTesting = false;
    bool mKnownOpen = false;
    bool mAccepted = false; // the current attempt was connected
    bool mFailed = false;
    QString mFailure;
};

} // namespace network_scanners
