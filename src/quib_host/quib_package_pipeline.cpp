#include "quib_package_pipeline.h"

#include "quib_data_unpacker.h"
#include "quib_link.h"
#include "status_screen.h"

#include "platform/end.h"
#include "platform/engine.h"

#include <algorithm>

namespace quib_host {

namespace {
const QString DEBUG = QStringLiteral("debug");
const QString NOTICE = QStringLiteral("notice");
const QString ERROR = QStringLiteral("error");
} // namespace

QuibPackagePipeline::QuibPackagePipeline(Host host) : mHost(std::move(host)) {
    mWaitTimer = new platform::Timer(WAIT_LIMIT, true, mHost.node);
    mWaitTimer->setObjectName(QStringLiteral("wait_timer"));
    connect(mWaitTimer, &platform::Timer::timeout, this, &QuibPackagePipeline::waited_too_long);
}

QuibPackagePipeline::~QuibPackagePipeline() = default;

QString QuibPackagePipeline::load(const QByteArray& package, const QString& dir) {
    mHost.log(DEBUG, QStringLiteral("load_quib(): ") + QString::number(package.size()) +
                         QStringLiteral(" bytes"));
    if (mUnpacker || mAwaitingConfirmation)
        return QStringLiteral("QUIB loading already in progress");
    if (mHost.quib_loaded())
        return QStringLiteral("QUIB already loaded");
    if (platform::is_ended(mHost.node))
        return QStringLiteral("QUIB host ended");
    stop_waiting();
    mPackageSize = int(package.size());
    mPackageFiles = 0;
    mUnpacker = std::make_unique<QuibDataUnpacker>(package, dir);
    mHost.screen->set_quib_unpacking_progress(0.0);
    mHost.screen->set_text(QStringLiteral("Unpacking\u2026"));
    set_stepping(true);
    return {};
}

void QuibPackagePipeline::update_download_progress(double fraction) {
    if (fraction > 0)
        stop_waiting();
    mHost.screen->set_quib_download_progress(fraction);
    if (mHost.status_shown() && !mAwaitingConfirmation && !mUnpacker)
        mHost.screen->set_text(QStringLiteral("Downloading\u2026 ") +
                               QString::number(int(std::clamp(fraction, 0.0, 1.0) * 100)) +
                               QStringLiteral(" %"));
}

// --- the wait ---

void QuibPackagePipeline::wait_for_package() {
    stop_waiting();
    if (mHost.link->state() == QuibLink::NET_INTERFACE_STATE_CLOSED) {
        mHost.screen->set_text(QStringLiteral("Not connected to a quib access point"));
        return;
    }
    mHost.screen->set_text(QStringLiteral("Waiting for a quib from ") +
                           mHost.link->access_point_address());
    mWaitTimer->start();
}

void QuibPackagePipeline::stop_waiting() {
    mWaitTimer->stop();
    mHost.screen->set_retry_shown(false);
}

void QuibPackagePipeline::cancel_wait() {
    mWaitTimer->stop();
}

bool QuibPackagePipeline::waiting_for_package() const {
    return !mHost.quib_loaded() && !mUnpacker && !mAwaitingConfirmation;
}

void QuibPackagePipeline::waited_too_long() {
    if (platform::is_ended(mHost.node) ||
        mHost.link->state() == QuibLink::NET_INTERFACE_STATE_CLOSED || !waiting_for_package())
        return;
    const QString address = mHost.link->access_point_address();
    const QString seconds = QString::number(int(WAIT_LIMIT));
    mHost.log(NOTICE, QStringLiteral("No quib arrived from ") + address + QStringLiteral(" in ") +
                          seconds + QStringLiteral(" s"));
    mHost.screen->set_text(QStringLiteral("No quib arrived from ") + address +
                           QStringLiteral(" in ") + seconds +
                           QStringLiteral(" s. Is quib-serve (the access point) running? Tap "
                                          "Retry to ask again."));
    mHost.screen->set_retry_shown(true);
}

// --- unpacking, one entry per fixed step ---

void QuibPackagePipeline::set_stepping(bool on) {
    if (!on) {
        disconnect(mStepping);
        mStepping = {};
        return;
    }
    if (mStepping || platform::is_ended(mHost.node))
        return;
    if (auto* engine = platform::Engine::instance())
        mStepping = connect(engine, &platform::Engine::fixed_step, this,
                            &QuibPackagePipeline::on_fixed_step);
}

void QuibPackagePipeline::on_fixed_step() {
    if (platform::is_ended(mHost.node))
        return;
    if (mUnpacker)
        unpack_step();
    if (!mUnpacker)
        set_stepping(false);
}

void QuibPackagePipeline::unpack_step() {
    const double progress = mUnpacker->work();
    mHost.screen->set_quib_unpacking_progress(progress);
    mHost.screen->set_text(QStringLiteral("Unpacking\u2026 ") +
                           QString::number(int(progress * 100)) + QStringLiteral(" %"));
    if (progress < 1.0)
        return;
    const std::unique_ptr<QuibDataUnpacker> done = std::move(mUnpacker);
    for (const QString& skipped : done->skipped())
        mHost.log(NOTICE, QStringLiteral("load_quib(): Entry skipped: ") + skipped);
    if (!done->error().isEmpty()) {
        mHost.log(ERROR, done->error());
        mHost.screen->set_text(done->error());
        return;
    }
    mPackageFiles = int(done->written().size());
    ask_user();
}

// --- the user's answer ---

void QuibPackagePipeline::ask_user() {
    mAwaitingConfirmation = true;
    const QString address = mHost.link->access_point_address();
    mHost.screen->show_confirmation(address, mHost.link->access_point_name(), mPackageSize,
                                    mPackageFiles);
    mHost.screen->set_text(QStringLiteral("A quib has arrived from ") + address);
}

bool QuibPackagePipeline::confirm() {
    if (!mAwaitingConfirmation)
        return false;
    mAwaitingConfirmation = false;
    mHost.screen->hide_confirmation();
    return true;
}

void QuibPackagePipeline::decline() {
    if (!mAwaitingConfirmation)
        return;
    mAwaitingConfirmation = false;
    mHost.screen->hide_confirmation();
    mHost.log(NOTICE, QStringLiteral("QUIB not run"));
    wait_for_package();
    mHost.screen->set_text(QStringLiteral("Quib not run. ") + mHost.screen->text());
}

void QuibPackagePipeline::drop() {
    mUnpacker.reset();
    set_stepping(false);
    mAwaitingConfirmation = false;
    mHost.screen->hide_confirmation();
}

void QuibPackagePipeline::stop() {
    mWaitTimer->stop();
    mUnpacker.reset();
    set_stepping(false);
}

} // namespace quib_host
