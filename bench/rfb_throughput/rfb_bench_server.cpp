#include "rfb_bench_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace bench_net {
bool read_full(int fd, char* dst, qint64 n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, dst, size_t(n), 0);
        if (r <= 0)
            return false;
        dst += r;
        n -= r;
    }
    return true;
}

bool write_full(int fd, const char* src, qint64 n) {
    while (n > 0) {
        const ssize_t r = ::send(fd, src, size_t(n), MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        src += r;
        n -= r;
    }
    return true;
}

int connect_to(const char* host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    if (fd < 0 || ::inet_pton(AF_INET, host, &a.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace bench_net

namespace {
void put16(QByteArray& b, int v) { b.append(char(v >> 8)).append(char(v)); }
void rect(QByteArray& b, int x, int y, int w, int h) {
    put16(b, x);
    put16(b, y);
    put16(b, w);
    put16(b, h);
    b.append(QByteArray(4, '\0')); // Raw
    const qint64 at = b.size();
    b.resize(at + qint64(w) * h * 4);
    // A pattern that differs per rectangle, so nothing can be skipped.
    for (qint64 i = at; i < b.size(); ++i)
        b[i] = char((i * 7 + x + y) & 0xff);
}
} // namespace

QByteArray RfbBenchServer::make_update(Shape shape, int* rects) {
    QByteArray b;
    b.reserve(WIDTH * HEIGHT * 4 + 65536);
    b.append('\0').append('\0');
    put16(b, 0);
    int n = 0;
    if (shape == FULL) {
        rect(b, 0, 0, WIDTH, HEIGHT);
        n = 1;
    } else if (shape == STRIPS) {
        for (int y = 0; y < HEIGHT; y += 34, ++n)
            rect(b, 0, y, WIDTH, std::min(34, HEIGHT - y));
    } else {
        for (int y = 0; y < HEIGHT; y += 64)
            for (int x = 0; x < WIDTH; x += 64, ++n)
                rect(b, x, y, std::min(64, WIDTH - x), std::min(64, HEIGHT - y));
    }
    b[2] = char(n >> 8);
    b[3] = char(n);
    if (rects)
        *rects = n;
    return b;
}

RfbBenchServer::RfbBenchServer() = default;

RfbBenchServer::~RfbBenchServer() {
    mStop = true;
    if (mListenFd >= 0)
        ::shutdown(mListenFd, SHUT_RDWR);
    if (mThread.joinable())
        mThread.join();
    if (mListenFd >= 0)
        ::close(mListenFd);
}

bool RfbBenchServer::start() {
    mListenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (mListenFd < 0 || ::bind(mListenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(mListenFd, 4) != 0 ||
        ::getsockname(mListenFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return false;
    mPort = ntohs(a.sin_port);
    mThread = std::thread([this] { run(); });
    return true;
}

void RfbBenchServer::run() {
    while (!mStop) {
        pollfd p{mListenFd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept(mListenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        serve(fd, mNext);
        ::close(fd);
    }
}

void RfbBenchServer::serve(int fd, const QByteArray& update) {
    using namespace bench_net;
    char buf[64];
    if (!write_full(fd, "RFB 003.008\n", 12) || !read_full(fd, buf, 12))
        return;
    const char types[] = {1, 1};
    if (!write_full(fd, types, 2) || !read_full(fd, buf, 1))
        return;
    const char ok[4] = {0, 0, 0, 0};
    if (!write_full(fd, ok, 4) || !read_full(fd, buf, 1))
        return;
    QByteArray init;
    put16(init, WIDTH);
    put16(init, HEIGHT);
    init += QByteArray::fromHex("20180001 00ff00ff00ff 100800 000000");
    init += QByteArray::fromHex("00000005") + "bench";
    if (!write_full(fd, init.constData(), init.size()))
        return;
    // Client messages: answer each update request with the prepared update.
    while (!mStop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        unsigned char type;
        if (!read_full(fd, reinterpret_cast<char*>(&type), 1))
            return;
        qint64 rest = 0;
        switch (type) {
        case 0: rest = 19; break;
        case 2: {
            if (!read_full(fd, buf, 3))
                return;
            rest = 4 * (quint8(buf[1]) << 8 | quint8(buf[2]));
            break;
        }
        case 3: rest = 9; break;
        case 4: rest = 7; break;
        case 5: rest = 5; break;
        case 6: {
            if (!read_full(fd, buf, 7))
                return;
            rest = qint64(quint8(buf[3])) << 24 | quint8(buf[4]) << 16 | quint8(buf[5]) << 8 | quint8(buf[6]);
            break;
        }
        default: return;
        }
        while (rest > 0) {
            const qint64 n = std::min<qint64>(rest, sizeof buf);
            if (!read_full(fd, buf, n))
                return;
            rest -= n;
        }
        if (type == 3 && !write_full(fd, update.constData(), update.size()))
            return;
    }
}
