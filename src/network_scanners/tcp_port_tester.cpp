#include "tcp_port_tester.h"

#include "platform/end.h"
#include "platform/engine.h"

#include <QNetworkProxy>
#include <QTcpSocket>

namespace network_scanners {

TcpPortTester::TcpPortTester() {
    setObjectName(QStringLiteral("tcp_port_tester"));
    mSocket = new QTcpSocket(this);
    // Probes go straight to the host; no proxy look-up per attempt.
    mSocket->setProxy(QNetworkProxy::NoProxy);
    mCheckStatusTimer = new platform::Timer(CHECK_INTERVAL, false, this);
    mCheckStatusTimer->setObjectName(QStringLiteral("check_status_timer"));
    connect(mCheckStatusTimer, &platform::Timer::timeout, this, &TcpPortTester::check_status);
    connect(mSocket, &QTcpSocket::connected, this, [this] {
        mAccepted = true;
        emit answered(mPort);
    });
}

TcpPortTester::~TcpPortTester() { mSocket->abort(); }

void TcpPortTester::test(const QString& address, int port) {
    if (mFailed)
        return;
    mSocket->abort();
    mPort = port;
    mTesting = true;
    mKnownOpen = false;
    mAccepted = false;
    mCheckStatusTimer->start();
    QHostAddress host;
    if (port < 1 || port > 65535 || !host.setAddress(address)) {
        fail(QStringLiteral("invalid address or port"));
        return;
    }
    mSocket->connectToHost(host, quint16(port));
    if (mSocket->state() == QAbstractSocket::UnconnectedState)
        fail(mSocket->errorString());
}

void TcpPortTester::report_open(int port) {
    if (mFailed)
        return;
    mSocket->abort();
    mPort = port;
    mTesting = true;
    mKnownOpen = true;
    mAccepted = false;
    mCheckStatusTimer->start();
}

void TcpPortTester::stop() {
    mTesting = false;
    mCheckStatusTimer->stop();
    mSocket->abort();
}

void TcpPortTester::fail(const QString& why) {
    mFailed = true;
    mFailure = why;
    mTesting = false;
    mCheckStatusTimer->stop();
    mSocket->abort();
    emit port_closed(mPort);
    platform::end(this);
}

void TcpPortTester::check_status() {
    if (!mTesting)
        return;
    if (mKnownOpen || mAccepted) {
        mTesting = false;
        mKnownOpen = false;
        emit port_open(mPort);
        return;
    }
    switch (mSocket->state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return;
    case QAbstractSocket::ConnectedState:
        mTesting = false;
        emit port_open(mPort);
        return;
    default:
        mTesting = false;
        emit port_closed(mPort);
        return;
    }
}

} // namespace network_scanners
