#include "rfb_host_scanner.h"

#include "discovery.h"
#include "platform/end.h"
#include "platform/icons.h"
#include "probe_memory.h"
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
    if (mTester) {
        // The last host's tester may be reporting right now: it stops and goes.
        mTester->stop();
        disconnect(mTester, nullptr, this, nullptr);
        platform::end(mTester);
    }
    mTester = new TcpPortTester;
    mTester->setParent(this);
    connect(mTester, &TcpPortTester::port_open, this, [this](int port) {
        QPointer<RfbHostScanner> self(this);
        emit service_discovered(discovery::rfb_record(mAddress, port, mIcon));
        if (self)
            next_port(port);
    });
    connect(mTester, &TcpPortTester::port_closed, this, [this](int port) {
        if (mMemory && !mTester->failed())
            mMemory->closed(mAddress, port);
        next_port(port);
    });
    // Remembered when the server accepts, since it counts the connection then.
    connect(mTester, &TcpPortTester::answered, this, [this](int port) {
        if (mMemory)
            mMemory->answered(mAddress, port);
    });
    probe_from(discovery::RFB_FIRST_PORT);
}

void RfbHostScanner::probe_from(int port) {
    for (;; ++port) {
        mPort = port;
        switch (mMemory ? mMemory->check(mAddress, port) : ProbeMemory::Verdict::Probe) {
        case ProbeMemory::Verdict::Probe:
            mTester->test(mAddress, port);
            return;
        case ProbeMemory::Verdict::Remembered:
            // Reported at the next tick, as a probe would be.
            mTester->report_open(port);
            return;
        case ProbeMemory::Verdict::Seen:
            break;
        }
        if (port >= 65535) {
            mDone = true;
            mTester->stop();
            return;
        }
    }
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
    probe_from(port + 1);
}

} // namespace network_scanners
