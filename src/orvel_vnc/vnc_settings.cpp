#include "vnc_settings.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace orvel_vnc {

namespace {
// Broken files kept aside: ".bad", then ".bad.1" and on; the last is reused.
constexpr int MAX_ASIDE = 100;

const QString HOSTS = QStringLiteral("hosts");
const QString PREFERRED = QStringLiteral("preferred_encoding");
const QString JPEG = QStringLiteral("jpeg_quality");
const QString LEVEL = QStringLiteral("compression_level");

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
    const double d = v.toDouble();
    const int i = int(d);
    return d == double(i) && i >= -1 && i <= 9 ? i : -1;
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
    QFile f(mPath);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem =
                QStringLiteral("cannot read ") + mPath + QStringLiteral(": ") + f.errorString();
        return {};
    }
    const QByteArray text = f.readAll();
    f.close();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    QString why;
    if (err.error != QJsonParseError::NoError)
        why = err.errorString() + QStringLiteral(" at offset ") + QString::number(err.offset);
    else if (!doc.isObject())
        why = QStringLiteral("not a JSON object");
    else if (const QJsonValue h = doc.object().value(HOSTS); !h.isUndefined() && !h.isObject())
        why = QStringLiteral("\"hosts\" is not an object");
    if (why.isEmpty())
        return doc.object();
    // Kept aside so that nothing is lost (an older one aside stays too); the
    // next save starts a new file.
    QString aside = mPath + QStringLiteral(".bad");
    for (int n = 1; QFile::exists(aside) && n < MAX_ASIDE; ++n)
        aside = mPath + QStringLiteral(".bad.") + QString::number(n);
    QFile::remove(aside);
    const bool moved = QFile::rename(mPath, aside);
    if (problem)
        *problem = QStringLiteral("Broken settings file ") + mPath + QStringLiteral(" (") + why +
                   (moved ? QStringLiteral("), kept as ") + aside
                          : QStringLiteral("), could not be moved aside"));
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
    QJsonObject top = read(problem);
    QJsonObject hosts = top.value(HOSTS).toObject();
    QJsonObject host = hosts.value(host_key).toObject();
    host.insert(PREFERRED, preferred_name(prefs.preferred));
    host.insert(JPEG, prefs.jpeg_quality);
    host.insert(LEVEL, prefs.compression_level);
    hosts.insert(host_key, host);
    top.insert(HOSTS, hosts);

    const QString folder = QFileInfo(mPath).path();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder ") + folder;
        return false;
    }
    QSaveFile f(mPath);
    const QByteArray text = QJsonDocument(top).toJson(QJsonDocument::Indented);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}

} // namespace orvel_vnc
