#include "script_watchdog.h"

#include <QJSEngine>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace quib_host {

ScriptWatchdog::ScriptWatchdog(QJSEngine* engine, std::chrono::milliseconds limit,
                               int64_t memory_limit)
    : mEngine(engine), mLimit(limit), mMemoryLimit(memory_limit) {
    mThread = std::thread([this] { run(); });
}

ScriptWatchdog::~ScriptWatchdog() {
    {
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
}

void ScriptWatchdog::set_limit(std::chrono::milliseconds limit) {
    std::lock_guard lock(mMutex);
    mLimit = limit;
}

std::chrono::milliseconds ScriptWatchdog::limit() const {
    std::lock_guard lock(mMutex);
    return mLimit;
}

void ScriptWatchdog::set_memory_limit(int64_t bytes) {
    std::lock_guard lock(mMutex);
    mMemoryLimit = bytes;
}

void ScriptWatchdog::enter() {
    if (mDepth++ > 0)
        return;
    const int64_t baseline = resident_bytes();
    {
        std::lock_guard lock(mMutex);
        mActive = true;
        mStart = std::chrono::steady_clock::now();
        mBaseline = baseline;
        mFired = Reason::None;
    }
    mWake.notify_all();
}

ScriptWatchdog::Reason ScriptWatchdog::leave() {
    if (mDepth == 0 || --mDepth > 0)
        return Reason::None;
    std::lock_guard lock(mMutex);
    mActive = false;
    const Reason fired = mFired;
    mFired = Reason::None;
    if (fired != Reason::None)
        mEngine->setInterrupted(false);
    return fired;
}

void ScriptWatchdog::run() {
    std::unique_lock lock(mMutex);
    while (!mStop) {
        if (!mActive || mFired != Reason::None) {
            mWake.wait(lock);
            continue;
        }
        // Ten looks per limit, at least one every 10 ms, so memory growth is seen early.
        const auto tick =
            std::clamp(mLimit / 10, std::chrono::milliseconds(1), std::chrono::milliseconds(10));
        mWake.wait_for(lock, tick);
        if (mStop || !mActive || mFired != Reason::None)
            continue;
        Reason reason = Reason::None;
        if (std::chrono::steady_clock::now() - mStart >= mLimit)
            reason = Reason::Time;
        else if (mMemoryLimit > 0 && resident_bytes() - mBaseline > mMemoryLimit)
            reason = Reason::Memory;
        if (reason != Reason::None) {
            mFired = reason;
            mEngine->setInterrupted(true);
        }
    }
}

int64_t ScriptWatchdog::resident_bytes() {
    // The second number of /proc/self/statm: resident pages.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long long size = 0, resident = 0;
    const int n = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    return n == 2 ? int64_t(resident) * sysconf(_SC_PAGESIZE) : 0;
}

} // namespace quib_host
