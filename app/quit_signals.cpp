#include "quit_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tuvi_app {

namespace {

constexpr int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t gWriteEnd = -1;

void on_signal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Non-blocking: a full pipe already holds a request.
    if (::write(gWriteEnd, &byte, 1) < 0) {
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void(int)> on_signal_fn, QObject* parent)
    : QObject(parent), mOnSignal(std::move(on_signal_fn)) {
    if (gWriteEnd >= 0 || ::pipe2(mPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    gWriteEnd = mPipe[1];
    mNotifier = new QSocketNotifier(mPipe[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &QuitSignals::read_pipe);
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    mInstalled = true;
    for (int s : SIGNALS)
        mInstalled = ::sigaction(s, &action, nullptr) == 0 && mInstalled;
}

QuitSignals::~QuitSignals() {
    if (mPipe[1] < 0)
        return;
    for (int s : SIGNALS)
        ::signal(s, SIG_DFL);
    gWriteEnd = -1;
    ::close(mPipe[0]);
    ::close(mPipe[1]);
}

const char* QuitSignals::name(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

void QuitSignals::read_pipe() {
    unsigned char bytes[16];
    const ssize_t n = ::read(mPipe[0], bytes, sizeof bytes);
    // One request: the event loop is ending after it.
    if (n <= 0 || mHandled)
        return;
    mHandled = true;
    if (mOnSignal)
        mOnSignal(bytes[0]);
}

} // namespace tuvi_app
