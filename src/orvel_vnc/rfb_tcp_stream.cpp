#include "rfb_tcp_stream.h"

#include "platform/end.h"
#include "rlib/net_failure.h"

#include <QHostInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace orvel_vnc {

namespace {
// A peer that resets the connection has closed it, as far as the status goes.
bool is_close(int error) {
    return error == ECONNRESET || error == EPIPE;
}

void drop(QPointer<QSocketNotifier>& n) {
    if (!n)
        return;
    n->setEnabled(false);
    n->disconnect();
    platform::end(n); // it may be inside its own signal right now
    n = nullptr;
}
} // namespace

RfbTcpStream::RfbTcpStream() = default;

RfbTcpStream::~RfbTcpStream() {
    close();
}

bool RfbTcpStream::open(const QString& host, int port) {
    close();
    if (host.isEmpty() || port < 0 || port > 65535)
        return false;
    mPort = port;
    QHostAddress address;
    if (address.setAddress(host)) {
        start_connect(address);
        return mPhase != Phase::Closed;
    }
    mPhase = Phase::Resolving;
    mLookup = new QObject;
    QHostInfo::lookupHost(host, mLookup.data(), [this](const QHostInfo& info) {
        platform::end(mLookup); // the lookup's result is being delivered to it
        mLookup = nullptr;
        const QList<QHostAddress> found = info.addresses();
        if (info.error() != QHostInfo::NoError || found.isEmpty()) {
            failed(EHOSTUNREACH);
            set_error(QAbstractSocket::HostNotFoundError, info.errorString());
        } else {
            start_connect(found.front());
            if (mPhase == Phase::Closed) { // no socket: start_connect kept why
                mPhase = Phase::Failed;
                drop(mWriteNotifier);
            }
        }
        notify();
    });
    return true;
}

void RfbTcpStream::start_connect(const QHostAddress& address) {
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(quint16(mPort));
        const Q_IPV6ADDR ip = address.toIPv6Address();
        std::memcpy(&a->sin6_addr, &ip, 16);
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_port = htons(quint16(mPort));
        a->sin_addr.s_addr = htonl(address.toIPv4Address());
        len = sizeof *a;
    }
    mFd = ::socket(ss.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (mFd < 0) {
        const int error = errno;
        set_error(rlib::socket_error_of_errno(error), QString::fromLocal8Bit(std::strerror(error)));
        mPhase = Phase::Closed;
        return;
    }
    const int one = 1;
    ::setsockopt(mFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // input is small and urgent
    mReadNotifier = new QSocketNotifier(qintptr(mFd), QSocketNotifier::Read);
    QObject::connect(mReadNotifier.data(), &QSocketNotifier::activated, [this] {
        const platform::Lifetime::Watch w = mLife.watch();
        mDrained = false;
        notify();
        // Bytes left unread (the reader holds back) are not announced again
        // until a read drains the socket: no busy loop, and no notifier changes
        // while the reader keeps up.
        if (w.alive() && !mDrained && mReadNotifier)
            mReadNotifier->setEnabled(false);
    });
    mReadNotifier->setEnabled(false);
    if (::connect(mFd, reinterpret_cast<sockaddr*>(&ss), len) == 0) {
        mPhase = Phase::Connected;
        arm_reads();
        return;
    }
    if (errno != EINPROGRESS) {
        failed(errno);
        return;
    }
    mPhase = Phase::Connecting;
    mWriteNotifier = new QSocketNotifier(qintptr(mFd), QSocketNotifier::Write);
    QObject::connect(mWriteNotifier.data(), &QSocketNotifier::activated, [this] {
        check_connected();
        notify();
    });
}

void RfbTcpStream::check_connected() {
    if (mPhase != Phase::Connecting)
        return;
    pollfd p{mFd, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0)
        return;
    int error = 0;
    socklen_t len = sizeof error;
    ::getsockopt(mFd, SOL_SOCKET, SO_ERROR, &error, &len);
    drop(mWriteNotifier);
    if (error != 0) {
        failed(error);
        return;
    }
    mPhase = Phase::Connected;
    arm_reads();
}

void RfbTcpStream::set_error(QAbstractSocket::SocketError error, const QString& words) {
    mError = error;
    mErrorWords = words;
}

void RfbTcpStream::failed(int error) {
    mPhase = is_close(error) ? Phase::Ended : Phase::Failed;
    set_error(rlib::socket_error_of_errno(error),
              error ? QString::fromLocal8Bit(std::strerror(error)) : QString());
    drop(mWriteNotifier);
    if (mReadNotifier)
        mReadNotifier->setEnabled(false);
}

void RfbTcpStream::ended() {
    mPhase = Phase::Ended;
    set_error(QAbstractSocket::RemoteHostClosedError, QStringLiteral("The remote host closed the connection"));
}

void RfbTcpStream::notify() {
    // A copy: the handler may replace on_ready_read or end this stream.
    const std::function<void()> handler = on_ready_read;
    if (handler)
        handler();
}

void RfbTcpStream::arm_reads() {
    mDrained = true;
    if (mReadNotifier && mPhase == Phase::Connected)
        mReadNotifier->setEnabled(mReadEnabled);
}

void RfbTcpStream::set_read_enabled(bool enabled) {
    mReadEnabled = enabled;
    if (!enabled && mReadNotifier)
        mReadNotifier->setEnabled(false);
    else
        arm_reads();
}

int RfbTcpStream::status() {
    switch (mPhase) {
    case Phase::Closed:
    case Phase::Ended:
        return STATUS_NOT_CONNECTED;
    case Phase::Resolving:
        return STATUS_CONNECTING;
    case Phase::Connecting:
        check_connected();
        return mPhase == Phase::Connecting ? STATUS_CONNECTING : status();
    case Phase::Failed:
        return STATUS_ERROR;
    case Phase::Connected:
        break;
    }
    if (mReadSinceStatus) {
        mReadSinceStatus = false;
        return STATUS_CONNECTED;
    }
    // Bytes that arrived before the peer closed are delivered first, so a
    // server's last message (a failure reason) is read before the close counts.
    if (bytes_available() > 0)
        return STATUS_CONNECTED;
    pollfd p{mFd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) {
        char c;
        const ssize_t r = ::recv(mFd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (r == 0)
            ended();
        else if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            failed(errno);
    }
    return mPhase == Phase::Connected ? STATUS_CONNECTED : status();
}

qint64 RfbTcpStream::bytes_available() {
    if (mPhase != Phase::Connected)
        return 0;
    int n = 0;
    if (::ioctl(mFd, FIONREAD, &n) != 0)
        return 0;
    if (n == 0)
        arm_reads(); // drained: the next bytes are announced
    return n;
}

int64_t RfbTcpStream::after_read(ssize_t got, int64_t wanted) {
    mReadSinceStatus = true;
    if (got > 0) {
        if (got < wanted)
            arm_reads();
        return got;
    }
    if (got == 0) {
        if (wanted > 0)
            ended();
        return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        arm_reads();
        return 0;
    }
    failed(errno);
    return -1;
}

qint64 RfbTcpStream::read(char* dst, qint64 max) {
    if (mPhase != Phase::Connected)
        return -1;
    if (max <= 0)
        return 0;
    return after_read(::recv(mFd, dst, size_t(max), MSG_DONTWAIT), max);
}

int64_t RfbTcpStream::read_spans(const ByteSpan* spans, int count) {
    if (mPhase != Phase::Connected)
        return -1;
    iovec iov[IOV_MAX];
    const int n = std::min(count, int(IOV_MAX));
    int64_t wanted = 0;
    for (int i = 0; i < n; ++i) {
        iov[i] = {spans[i].data, size_t(spans[i].size)};
        wanted += spans[i].size;
    }
    if (wanted <= 0)
        return 0;
    return after_read(::readv(mFd, iov, n), wanted);
}

qint64 RfbTcpStream::write(const char* src, qint64 len) {
    if (mPhase != Phase::Connected)
        return -1;
    const ssize_t n = ::send(mFd, src, size_t(len), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0)
        return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    failed(errno);
    return -1;
}

void RfbTcpStream::close() {
    if (mLookup) {
        platform::end(mLookup); // its result may be under delivery right now
        mLookup = nullptr;
    }
    drop(mReadNotifier);
    drop(mWriteNotifier);
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    mPhase = Phase::Closed;
    set_error(QAbstractSocket::UnknownSocketError, {});
}

} // namespace orvel_vnc
