#pragma once

#include "rfb_encodings.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace orvel_vnc {

// How touches drive the remote desktop (see FbViewer).
enum class TouchMode { Classic, Direct, Touchpad };

// The viewer's options saved per server, "host:port", in a JSON file
// (etc/orvel_vnc.json below the user data directory):
//   {"hosts": {"10.1.2.3:5901": {"preferred_encoding": "tight",
//                                "jpeg_quality": 6, "compression_level": -1,
//                                "touch_mode": "direct", "view_only": false}}}
// -1 is "off" for JPEG and "the server's default" for the level. Keys this
// code does not know, at any level, are kept when it saves. A file that is not
// such a document (or larger than 1 MiB) is moved aside to the same name with
// ".bad" (".bad.1" and on, never over an older one) and reads as empty; a value
// out of range reads as its default.
class VncSettingsFile {
  public:
    explicit VncSettingsFile(QString path) : mPath(std::move(path)) {}
    static QString default_path();
    static QString host_key(const QString& address, int port);
    const QString& path() const { return mPath; }

    // The preferences saved for a host (defaults when none). `problem` is set
    // when the file was broken and has been moved aside.
    EncodingPrefs load(const QString& host_key, QString* problem = nullptr) const;
    // Saves a host's preferences atomically; false with `error` set on failure.
    // `problem` as for load.
    bool save(const QString& host_key, const EncodingPrefs& prefs, QString* error = nullptr,
              QString* problem = nullptr) const;

    // The touch mode saved for a host: Classic when none or unknown.
    TouchMode load_touch_mode(const QString& host_key, QString* problem = nullptr) const;
    bool save_touch_mode(const QString& host_key, TouchMode mode, QString* error = nullptr,
                         QString* problem = nullptr) const;

    // View-only saved for a host: false when none.
    bool load_view_only(const QString& host_key, QString* problem = nullptr) const;
    bool save_view_only(const QString& host_key, bool on, QString* error = nullptr,
                        QString* problem = nullptr) const;

    static QString touch_mode_name(TouchMode mode);
    static std::optional<TouchMode> touch_mode_from_name(const QString& name);
    static QString preferred_name(EncodingPrefs::Preferred p);
    static bool preferred_from_name(const QString& name, EncodingPrefs::Preferred* out);

  private:
    // The whole document: empty when missing; a broken one is moved aside.
    QJsonObject read(QString* problem) const;
    // Sets these keys of a host's object and saves the whole document.
    bool save_values(const QString& host_key, const QJsonObject& values, QString* error,
                     QString* problem) const;

    QString mPath;
};

} // namespace orvel_vnc
