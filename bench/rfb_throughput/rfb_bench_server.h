#pragma once

#include <QByteArray>
#include <atomic>
#include <thread>

// A minimal RFB 3.8 server (security None) in its own thread on blocking sockets:
// it answers every FramebufferUpdateRequest with one prepared update message.
class RfbBenchServer {
public:
    static constexpr int WIDTH = 1920, HEIGHT = 1080;
    enum Shape { FULL, STRIPS, TILES };

    static QByteArray make_update(Shape shape, int* rects = nullptr);

    RfbBenchServer();
    ~RfbBenchServer();
    bool start(); // listens on 127.0.0.1, an ephemeral port
    int port() const { return mPort; }
    // The update the next accepted connection is served.
    void set_update(const QByteArray& update) { mNext = update; }

private:
    void run();
    void serve(int fd, const QByteArray& update);

    int mListenFd = -1;
    int mPort = -1;
    QByteArray mNext;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// Blocking socket helpers shared with the plain client.
namespace bench_net {
bool read_full(int fd, char* dst, qint64 n);
bool write_full(int fd, const char* src, qint64 n);
int connect_to(const char* host, int port);
} // namespace bench_net
