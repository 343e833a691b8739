#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace platform {

// One file of saved state: a JSON object with "version": 0 (unless the options
// say any version). Reading is capped in size; a file that cannot be parsed (or
// is too large) is kept aside as NAME.bad, then NAME.bad.1 and on, never over an
// earlier one; saving replaces the file atomically. Nothing is logged here: the
// results carry the reasons and the callers log them once, in their own words.
class SavedState {
  public:
    enum class Status {
        Missing,      // no such file
        Loaded,       // read (and, for load(), parsed: `object` holds it)
        WrongVersion, // a "version" other than 0: ignored, the file is left alone
        TooLarge,     // larger than the cap: not read
        Unreadable,   // there, but it cannot be opened or read
        Broken,       // not a JSON object with a version number (or rejected by the caller)
    };
    // What becomes of a broken file: moved aside (the next save starts a new
    // file), or copied aside (the file stays as it was; a copy equal to the
    // newest one kept is not made again, so a file found broken at every start
    // is kept once).
    enum class Aside { Move, Copy };

    struct Options {
        qint64 max_size = 1024 * 1024;
        // Only a "version" of 0 is loaded; false loads an object of any version.
        bool check_version = true;
        Aside aside = Aside::Copy;
        // Whether save() makes the file's folder when it is missing.
        bool make_folder = true;
    };

    struct Result {
        Status status = Status::Missing;
        QJsonObject object;  // the document, when Loaded by load() or parse()
        QByteArray bytes;    // the file's bytes, when read (Loaded, WrongVersion, Broken)
        QString error;       // why, for every status but Missing and Loaded
        QString kept_as;     // where a broken file was kept aside
        QString aside_error; // why it could not be kept aside
        bool loaded() const { return status == Status::Loaded; }
        // "PATH (why), kept as PATH.bad", or "..., could not be moved aside: why".
        QString describe(const QString& path) const;
    };

    explicit SavedState(QString path);
    SavedState(QString path, const Options& options);

    const QString& path() const { return mPath; }
    const Options& options() const { return mOptions; }

    // The file's bytes, within the size cap: Missing, Loaded, TooLarge or Unreadable.
    // Nothing is kept aside: for callers that parse the bytes themselves.
    Result read() const;
    // read() and parse(); a Broken or TooLarge file is kept aside.
    Result load() const;
    // The caller found a loaded file unusable (`why`): Broken, kept aside as load() does.
    Result reject(Result result, const QString& why) const;
    // Keeps the file aside now (as load() does for a broken one) and tells where.
    void keep_aside(Result& result) const;

    // Replaces the file with the object's text atomically; false with `error`
    // set on failure, when the old file is left whole.
    bool save(const QJsonObject& object, QJsonDocument::JsonFormat format,
              QString* error = nullptr) const;
    bool save_bytes(const QByteArray& bytes, QString* error = nullptr) const;

    // The checks of load() on bytes from elsewhere (a resource file): size cap,
    // JSON object, version. Keeps nothing aside.
    static Result parse(const QByteArray& bytes, const Options& options);

  private:
    QString mPath;
    Options mOptions;
};

} // namespace platform
