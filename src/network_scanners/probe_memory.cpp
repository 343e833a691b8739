#include "probe_memory.h"

#include "platform/paths.h"
#include "platform/saved_number.h"
#include "platform/saved_state.h"
#include "scanner.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace network_scanners {

namespace {
WallClock& clock_seam() {
    static WallClock c;
    return c;
}
const QString ANSWERED = QStringLiteral("answered");
} // namespace

WallClock probe_clock() {
    if (clock_seam())
        return clock_seam();
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

void set_probe_clock(WallClock clock) {
    clock_seam() = std::move(clock);
}

ProbeMemory::ProbeMemory(QString path, WallClock clock)
    : mPath(std::move(path)), mClock(clock ? std::move(clock) : probe_clock()) {
    load();
}

QString ProbeMemory::default_path() {
    return platform::user_data_dir() + QStringLiteral("etc/rfb_probe_memory.json");
}

QString ProbeMemory::key(const QString& address, int port) {
    return address.toLower() + QLatin1Char(':') + QString::number(port);
}

bool ProbeMemory::fresh(qint64 when) const {
    // A time ahead of the clock (the clock was set back) proves nothing.
    const qint64 age = mClock() - when;
    return age >= 0 && age < HOLD_MS;
}

bool ProbeMemory::is_fresh(const QString& address, int port) const {
    const auto it = mAnswered.constFind(key(address, port));
    return it != mAnswered.constEnd() && fresh(*it);
}

ProbeMemory::Verdict ProbeMemory::check(const QString& address, int port) {
    const QString k = key(address, port);
    if (mSeen.contains(k))
        return Verdict::Seen;
    mSeen.insert(k);
    const auto it = mAnswered.constFind(k);
    return it != mAnswered.constEnd() && fresh(*it) ? Verdict::Remembered : Verdict::Probe;
}

void ProbeMemory::answered(const QString& address, int port) {
    const QString k = key(address, port);
    mSeen.insert(k);
    if (!mAnswered.contains(k) && mAnswered.size() >= MAX_ENTRIES)
        return;
    mAnswered.insert(k, mClock());
    save();
}

void ProbeMemory::closed(const QString& address, int port) {
    if (mAnswered.remove(key(address, port)) > 0)
        save();
}

platform::SavedState ProbeMemory::file() const {
    platform::SavedState::Options options;
    options.max_size = MAX_FILE_SIZE;
    return platform::SavedState(mPath, options);
}

void ProbeMemory::load() {
    if (mPath.isEmpty())
        return;
    const platform::SavedState state = file();
    platform::SavedState::Result r = state.load();
    if (r.loaded() && !r.object.value(ANSWERED).isObject())
        r = state.reject(r, QStringLiteral("no \"answered\" object"));
    if (!r.loaded()) {
        if (r.status != platform::SavedState::Status::Missing)
            qCWarning(lc_scanners).noquote() << "probe memory ignored:" << r.describe(mPath);
        return;
    }
    const QJsonObject answered = r.object.value(ANSWERED).toObject();
    for (auto it = answered.begin(); it != answered.end() && mAnswered.size() < MAX_ENTRIES; ++it) {
        const auto when = it.value().isDouble()
                              ? platform::whole_number_in<qint64>(it.value().toDouble())
                              : std::nullopt;
        if (when && fresh(*when))
            mAnswered.insert(it.key(), *when);
    }
}

void ProbeMemory::save() {
    if (mPath.isEmpty())
        return;
    QJsonObject answered;
    for (auto it = mAnswered.constBegin(); it != mAnswered.constEnd(); ++it)
        if (fresh(it.value()))
            answered.insert(it.key(), double(it.value()));
    const QJsonObject top{{QStringLiteral("version"), 0}, {ANSWERED, answered}};
    QString error;
    if (!file().save(top, QJsonDocument::Compact, &error)) {
        mSaveError = error;
        qCWarning(lc_scanners) << "cannot save the probe memory" << mPath << mSaveError;
        return;
    }
    mSaveError.clear();
}

} // namespace network_scanners
