#include "vnc_settings.h"

#include "platform/paths.h"
#include "platform/saved_number.h"
#include "platform/saved_state.h"

#include <QJsonDocument>

namespace orvel_vnc {

namespace {
// A settings file is small; anything larger is not one.
constexpr qint64 MAX_FILE_SIZE = 1024 * 1024;

// No version check: the file has never had one, and a "version" key is kept as
// any other unknown key. A broken file is moved aside, so the next save starts anew.
platform::SavedState::Options file_options() {
    platform::SavedState::Options o;
    o.max_size = MAX_FILE_SIZE;
    o.check_version = false;
    o.aside = platform::SavedState::Aside::Move;
    return o;
}

const QString HOSTS = QStringLiteral("hosts");
const QString PREFERRED = QStringLiteral("preferred_encoding");
const QString JPEG = QStringLiteral("jpeg_quality");
const QString LEVEL = QStringLiteral("compression_level");
const QString TOUCH = QStringLiteral("touch_mode");
const QString VIEW_ONLY = QStringLiteral("view_only");
constexpr const char* TOUCH_NAMES[] = {"classic", "direct", "touchpad"};

struct Name {
    EncodingPrefs::Preferred p;
    const char* name;
};
constexpr Name NAMES[] = {{EncodingPrefs::Preferred::Auto, "auto"},
                          {EncodingPrefs::Preferred::Tight, "tight"},
                          {EncodingPrefs::Preferred::Zrle, "zrle"},
                          {EncodingPrefs::Preferred::Hextile, "hextile"},
                          {EncodingPrefs::Preferred::Raw, "raw"}};

// -1..9 as a whole number, else the default -1.
int level_value(const QJsonValue& v) {
    if (!v.isDouble())
        return -1;
    return platform::whole_number_in<int>(v.toDouble(), -1, 9).value_or(-1);
}
} // namespace

QString VncSettingsFile::default_path() {
    return platform::user_data_dir() + QStringLiteral("etc/orvel_vnc.json");
}

QString VncSettingsFile::host_key(const QString& address, int port) {
    return address.toLower() + QLatin1Char(':') + QString::number(port);
}

QString VncSettingsFile::preferred_name(EncodingPrefs::Preferred p) {
    for (const Name& n : NAMES)
        if (n.p == p)
            return QLatin1String(n.name);
    return QStringLiteral("auto");
}

bool VncSettingsFile::preferred_from_name(const QString& name, EncodingPrefs::Preferred* out) {
    for (const Name& n : NAMES)
        if (name == QLatin1String(n.name)) {
            *out = n.p;
            return true;
        }
    return false;
}

QJsonObject VncSettingsFile::read(QString* problem) const {
    const platform::SavedState state(mPath, file_options());
    platform::SavedState::Result r = state.load();
    if (r.loaded()) {
        const QJsonValue h = r.object.value(HOSTS);
        if (h.isUndefined() || h.isObject())
            return r.object;
        r = state.reject(r, QStringLiteral("\"hosts\" is not an object"));
    }
    if (!problem)
        return {};
    if (r.status == platform::SavedState::Status::Unreadable)
        *problem = QStringLiteral("cannot read ") + mPath + QStringLiteral(": ") + r.error;
    else if (r.status != platform::SavedState::Status::Missing)
        *problem = QStringLiteral("Broken settings file ") + r.describe(mPath);
    return {};
}

EncodingPrefs VncSettingsFile::load(const QString& host_key, QString* problem) const {
    const QJsonObject host = read(problem).value(HOSTS).toObject().value(host_key).toObject();
    EncodingPrefs p;
    preferred_from_name(host.value(PREFERRED).toString(), &p.preferred);
    p.jpeg_quality = level_value(host.value(JPEG));
    p.compression_level = level_value(host.value(LEVEL));
    return p;
}

bool VncSettingsFile::save(const QString& host_key, const EncodingPrefs& prefs, QString* error,
                           QString* problem) const {
    QJsonObject values;
    values.insert(PREFERRED, preferred_name(prefs.preferred));
    values.insert(JPEG, prefs.jpeg_quality);
    values.insert(LEVEL, prefs.compression_level);
    return save_values(host_key, values, error, problem);
}

QString VncSettingsFile::touch_mode_name(TouchMode mode) {
    return QLatin1String(TOUCH_NAMES[int(mode)]);
}

std::optional<TouchMode> VncSettingsFile::touch_mode_from_name(const QString& name) {
    for (int i = 0; i < 3; ++i)
        if (name == QLatin1String(TOUCH_NAMES[i]))
            return TouchMode(i);
    return std::nullopt;
}

TouchMode VncSettingsFile::load_touch_mode(const QString& host_key, QString* problem) const {
    const QJsonObject host = read(problem).value(HOSTS).toObject().value(host_key).toObject();
    return touch_mode_from_name(host.value(TOUCH).toString()).value_or(TouchMode::Classic);
}

bool VncSettingsFile::save_touch_mode(const QString& host_key, TouchMode mode, QString* error,
                                      QString* problem) const {
    QJsonObject values;
    values.insert(TOUCH, touch_mode_name(mode));
    return save_values(host_key, values, error, problem);
}

bool VncSettingsFile::load_view_only(const QString& host_key, QString* problem) const {
    const QJsonObject host = read(problem).value(HOSTS).toObject().value(host_key).toObject();
    return host.value(VIEW_ONLY).toBool(false);
}

bool VncSettingsFile::save_view_only(const QString& host_key, bool on, QString* error,
                                     QString* problem) const {
    QJsonObject values;
    values.insert(VIEW_ONLY, on);
    return save_values(host_key, values, error, problem);
}

bool VncSettingsFile::save_values(const QString& host_key, const QJsonObject& values,
                                  QString* error, QString* problem) const {
    QJsonObject top = read(problem);
    QJsonObject hosts = top.value(HOSTS).toObject();
    QJsonObject host = hosts.value(host_key).toObject();
    for (auto it = values.begin(); it != values.end(); ++it)
        host.insert(it.key(), it.value());
    hosts.insert(host_key, host);
    top.insert(HOSTS, hosts);

    return platform::SavedState(mPath, file_options()).save(top, QJsonDocument::Indented, error);
}

} // namespace orvel_vnc
