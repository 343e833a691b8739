#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QString>

namespace quib_host {

// Where a quib may send: its access point and the hosts of the device's own
// networks; never a broadcast or multicast address, never outside.
// Why target is refused, or "" when it may be sent to.
QString send_target_problem(const QHostAddress& target, const QHostAddress& access_point,
                            const QList<QNetworkAddressEntry>& own_networks);
// The address entries of the device's interfaces that are up.
QList<QNetworkAddressEntry> own_networks();

// At most `per_second` datagrams in any one-second window.
class DatagramBudget {
  public:
    explicit DatagramBudget(int per_second = 100) : mPerSecond(per_second) {}
    // True when one more datagram may go now (and counts it).
    bool take();
    // True the first time take() failed in the current window.
    bool first_refusal() const { return mRefused == 1; }

  private:
    int mPerSecond;
    QElapsedTimer mWindow;
    int mSent = 0;
    int mRefused = 0;
};

} // namespace quib_host
