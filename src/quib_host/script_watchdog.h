#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class QJSEngine;

namespace quib_host {

// Watches the script calls of one engine from a second thread. The main
// thread brackets every entry into script code with enter()/leave(); nested
// entries count as one. A call that runs longer than the time limit, or
// during which the process grew by more than the memory limit, is stopped
// with QJSEngine::setInterrupted: the script unwinds at its next step.
class ScriptWatchdog {
  public:
    enum class Reason { None, Time, Memory };

    explicit ScriptWatchdog(QJSEngine* engine,
                            std::chrono::milliseconds limit = std::chrono::seconds(1),
                            int64_t memory_limit = int64_t(256) << 20);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    void set_limit(std::chrono::milliseconds limit);
    std::chrono::milliseconds limit() const;
    void set_memory_limit(int64_t bytes);

    void enter();
    // Ends an entry. At the outermost one: why the engine was interrupted
    // during it (the engine is running again afterwards), or Reason::None.
    Reason leave();
    int depth() const { return mDepth; }

    // The process's resident set in bytes (0 when unknown).
    static int64_t resident_bytes();

  private:
    void run();

    QJSEngine* mEngine;
    int mDepth = 0; // main thread only

    mutable std::mutex mMutex;
    std::condition_variable mWake;
    bool mStop = false;
    bool mActive = false;
    std::chrono::steady_clock::time_point mStart;
    int64_t mBaseline = 0;
    std::chrono::milliseconds mLimit;
    int64_t mMemoryLimit;
    Reason mFired = Reason::None;
    std::thread mThread;
};

} // namespace quib_host
