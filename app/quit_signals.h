#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tuvi_app {

// SIGTERM, SIGINT and SIGHUP as a quit request on the event loop: the handler only
// writes the signal's number to a pipe, whose reader calls `on_signal` there. A
// second signal of the same kind while the first is handled ends the process as
// it would have without this.
class QuitSignals : public QObject {
    Q_OBJECT
  public:
    explicit QuitSignals(std::function<void(int signal)> on_signal, QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the pipe or a handler could not be set up (the signals then end
    // the process as before).
    bool installed() const { return mInstalled; }
    static const char* name(int signal);

  private:
    void read_pipe();

    std::function<void(int)> mOnSignal;
    QSocketNotifier* mNotifier = nullptr;
    int mPipe[2] = {-1, -1};
    bool mInstalled = false;
    bool mHandled = false;
};

} // namespace tuvi_app
