#include "rfb_host_scanner.h"

#include "discovery.h"
#include "platform/icons.h"
#include "tcp_port_tester.h"

namespace network_scanners {

RfbHostScanner::RfbHostScanner() {
    setObjectName(QStringLiteral("host_scanner"));
    mIcon = platform::load_icon(QStringLiteral("network_scanners/rfb_server_scanner/rfb_server_scanner.svg"));
}

void RfbHostScanner::scan_host(const QString& address) {
    mAddress = address;
    mDone = false;
    mFailed = false;
    delete mTester.data();
    mTester = new TcpPortTester;
    mTester->setParent(this);
    connect(mTester, &TcpPortTester::port_open, this, [this](int port) {
        QPointer<RfbHostScanner> self(this);
        emit service_discovered(discovery::rfb_record(mAddress, port, mIcon));
        if (self)
            next_port(port);
    });
    connect(mTester, &TcpPortTester::port_closed, this, &RfbHostScanner::next_port);
    mPort = discovery::RFB_FIRST_PORT;
    mTester->test(mAddress, mPort);
}

void RfbHostScanner::stop() {
    mDone = true;
    if (mTester)
        mTester->stop();
}

void RfbHostScanner::next_port(int port) {
    if (mTester && mTester->failed() && !mFailed) {
        mFailed = true;
        emit probe_failed(QStringLiteral("scan_host(): Unable to test port %1 of %2: %3")
                              .arg(port)
                              .arg(mAddress, mTester->failure()));
        return;
    }
    if (!mTester || mTester->failed() || mDone)
        return;
    if (port >= 65535) {
        mDone = true;
        mTester->stop();
        return;
    }
    mPort = port + 1;
    mTester->test(mAddress, mPort);
}

} // namespace network_scanners
