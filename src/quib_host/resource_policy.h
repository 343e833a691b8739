#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

namespace quib_host {

// Where a quib's form and script may make Qt load files from: regular files
// inside the unpack directory, of bounded size. Everything else is refused and
// the reason logged.
class ResourcePolicy : public QObject {
    Q_OBJECT
  public:
    using Log = std::function<void(const QString& text)>;
    static constexpr qint64 MAX_FILE_BYTES = qint64(16) << 20;

    ResourcePolicy(const QString& package_dir, Log log, QObject* parent = nullptr);

    // Why path (absolute, or relative to base) may not be loaded, or "" when
    // it may: a regular file at or below package_dir of at most MAX_FILE_BYTES.
    static QString file_problem(const QString& package_dir, const QString& path,
                                const QString& base);

    // Why a style sheet may not be set, or "": every url(...) must name a
    // package file as Qt resolves it (relative to the working directory);
    // escapes, which could hide a url, are refused.
    QString style_sheet_problem(const QString& sheet) const;

    // A resource of a rich text (image, style sheet, link target): the file's
    // bytes, or refused(type); data: URLs are
    // left to the document (a null value).
    QVariant load(int type, const QUrl& name) const;
    // What a refused resource of that type loads as: nothing visible.
    static QVariant refused(int type);

    void log(const QString& text) const;
    const QString& package_dir() const { return mDir; }

  private:
    QString mDir;
    Log mLog;
};

} // namespace quib_host
