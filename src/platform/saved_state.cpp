#include "saved_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QSaveFile>

namespace platform {

namespace {
// Names for broken files: NAME.bad, NAME.bad.1 ... NAME.bad.99.
constexpr int MAX_ASIDE = 100;
constexpr qint64 COMPARE_CHUNK = 64 * 1024;

const QString VERSION = QStringLiteral("version");

QString aside_name(const QString& path, int n) {
    return n == 0 ? path + QStringLiteral(".bad")
                  : path + QStringLiteral(".bad.") + QString::number(n);
}

// Whether two files hold the same bytes.
bool same_contents(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray ca = fa.read(COMPARE_CHUNK);
        if (ca.isEmpty() || ca != fb.read(COMPARE_CHUNK))
            return false;
    }
    return fb.atEnd();
}

QString too_large(qint64 max_size) {
    return QStringLiteral("larger than ") + QString::number(max_size) + QStringLiteral(" bytes");
}
} // namespace

QString SavedState::Result::describe(const QString& path) const {
    QString text = path + QStringLiteral(" (") + error + QLatin1Char(')');
    if (!kept_as.isEmpty())
        text += QStringLiteral(", kept as ") + kept_as;
    else if (!aside_error.isEmpty())
        text += QStringLiteral(", could not be kept aside: ") + aside_error;
    return text;
}

SavedState::SavedState(QString path) : mPath(std::move(path)) {}

SavedState::SavedState(QString path, const Options& options)
    : mPath(std::move(path)), mOptions(options) {}

SavedState::Result SavedState::read() const {
    Result r;
    if (mPath.isEmpty() || !QFileInfo::exists(mPath))
        return r;
    QFile f(mPath);
    if (!f.open(QIODevice::ReadOnly)) {
        r.status = Status::Unreadable;
        r.error = f.errorString();
        return r;
    }
    if (f.size() > mOptions.max_size) {
        r.status = Status::TooLarge;
        r.error = too_large(mOptions.max_size);
        return r;
    }
    // Read one byte past the cap: a file that grows, or reports no size, is caught too.
    r.bytes = f.read(mOptions.max_size + 1);
    if (f.error() != QFileDevice::NoError) {
        r.status = Status::Unreadable;
        r.error = f.errorString();
        r.bytes.clear();
    } else if (r.bytes.size() > mOptions.max_size) {
        r.status = Status::TooLarge;
        r.error = too_large(mOptions.max_size);
        r.bytes.clear();
    } else {
        r.status = Status::Loaded;
    }
    return r;
}

SavedState::Result SavedState::parse(const QByteArray& bytes, const Options& options) {
    Result r;
    r.bytes = bytes;
    if (bytes.size() > options.max_size) {
        r.status = Status::TooLarge;
        r.error = too_large(options.max_size);
        return r;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError) {
        r.status = Status::Broken;
        r.error = err.errorString() + QStringLiteral(" at offset ") + QString::number(err.offset);
        return r;
    }
    if (!doc.isObject()) {
        r.status = Status::Broken;
        r.error = QStringLiteral("not a JSON object");
        return r;
    }
    r.object = doc.object();
    if (options.check_version) {
        const QJsonValue version = r.object.value(VERSION);
        if (!version.isDouble()) {
            r.status = Status::Broken;
            r.error = QStringLiteral("no version number");
            r.object = {};
            return r;
        }
        if (version.toDouble() != 0.0) {
            r.status = Status::WrongVersion;
            r.error = QStringLiteral("version ") + QString::number(version.toDouble());
            r.object = {};
            return r;
        }
    }
    r.status = Status::Loaded;
    return r;
}

SavedState::Result SavedState::load() const {
    Result r = read();
    if (r.status == Status::Loaded)
        r = parse(r.bytes, mOptions);
    if (r.status == Status::Broken || r.status == Status::TooLarge)
        keep_aside(r);
    return r;
}

SavedState::Result SavedState::reject(Result result, const QString& why) const {
    result.status = Status::Broken;
    result.error = why;
    result.object = {};
    keep_aside(result);
    return result;
}

void SavedState::keep_aside(Result& result) const {
    result.kept_as.clear();
    result.aside_error.clear();
    // The next name after the newest one kept, so that the names go in order.
    int newest = -1;
    for (int n = 0; n < MAX_ASIDE; ++n)
        if (QFileInfo::exists(aside_name(mPath, n)))
            newest = n;
    if (mOptions.aside == Aside::Copy && newest >= 0 &&
        same_contents(mPath, aside_name(mPath, newest))) {
        result.kept_as = aside_name(mPath, newest);
        return;
    }
    if (newest + 1 >= MAX_ASIDE) {
        result.aside_error = QStringLiteral("every name up to ") +
                             aside_name(mPath, MAX_ASIDE - 1) + QStringLiteral(" is taken");
        return;
    }
    const QString aside = aside_name(mPath, newest + 1);
    QFile f(mPath);
    // Neither call replaces a file that is there.
    const bool kept = mOptions.aside == Aside::Move ? f.rename(aside) : f.copy(aside);
    if (kept)
        result.kept_as = aside;
    else
        result.aside_error = f.errorString();
}

bool SavedState::save(const QJsonObject& object, QJsonDocument::JsonFormat format,
                      QString* error) const {
    return save_bytes(QJsonDocument(object).toJson(format), error);
}

bool SavedState::save_bytes(const QByteArray& bytes, QString* error) const {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (mPath.isEmpty())
        return fail(QStringLiteral("no file name"));
    if (mOptions.make_folder) {
        const QString folder = QFileInfo(mPath).path();
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot make the folder ") + folder);
    }
    QSaveFile f(mPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        QString why = f.errorString();
        f.cancelWriting();
        return fail(why.isEmpty() ? QStringLiteral("cannot write the file") : why);
    }
    return true;
}

} // namespace platform
