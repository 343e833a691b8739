#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform {
class Timer;
}

namespace quib_host {

class QuibDataUnpacker;
class QuibLink;
class StatusScreen;

// A quib package on its way to the user: the wait for it after the service
// request ("wait_timer"; after WAIT_LIMIT the status screen offers Retry), its
// download, its unpacking (one archive entry per fixed step) and the question
// whether to run it. What runs it is the host's.
class QuibPackagePipeline : public QObject {
    Q_OBJECT
  public:
    // Seconds the host waits for a quib after asking for one.
    static constexpr double WAIT_LIMIT = 30.0;
    // An entry of the host's log with the host as its source.
    using Log = std::function<void(const QString& level, const QVariant& content)>;

    struct Host {
        QObject* node;        // the host: "wait_timer" goes under it; its end stops the pipeline
        const QuibLink* link; // where packages come from
        StatusScreen* screen;
        Log log;
        std::function<bool()> quib_loaded;  // a quib runs: no package is taken
        std::function<bool()> status_shown; // the status screen is the host's view
    };

    explicit QuibPackagePipeline(Host host);
    ~QuibPackagePipeline() override;

    // "" when unpacking into `dir` starts, else why not.
    QString load(const QByteArray& package, const QString& dir);
    void update_download_progress(double fraction);

    // Says that the host waits (or that it is not connected) and starts the wait.
    void wait_for_package();
    // Stops the wait and hides Retry.
    void stop_waiting();
    // Stops the wait only.
    void cancel_wait();
    // Nothing is on its way nor runs: Retry may ask again.
    bool waiting_for_package() const;

    // The user's answer: true when a package was waiting for it and is to run.
    bool confirm();
    void decline();

    // Drops the package being unpacked or waiting for the user.
    void drop();
    // The host ends: unpacking stops.
    void stop();

    bool unpacking() const { return mUnpacker != nullptr; }
    bool awaiting_confirmation() const { return mAwaitingConfirmation; }
    platform::Timer* wait_timer() const { return mWaitTimer; }

  private:
    void on_fixed_step();
    void set_stepping(bool on);
    void unpack_step();
    void ask_user();
    void waited_too_long();

    Host mHost;
    platform::Timer* mWaitTimer = nullptr;
    std::unique_ptr<QuibDataUnpacker> mUnpacker;
    int mPackageSize = 0;
    int mPackageFiles = 0;
    bool mAwaitingConfirmation = false;
    QMetaObject::Connection mStepping;
};

} // namespace quib_host
