#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace platform {

// Reader for the INI-style ".info" description files: "[section]" headers,
// "key=value" lines whose value may be a double-quoted string (with \" \\ \n \t
// escapes), blank lines, and comment lines beginning with ";" or "#".
class InfoFile {
public:
    enum Error {
        OK = 0,
        ERR_FILE_NOT_FOUND = 7,
        ERR_FILE_CANT_OPEN = 12,
        ERR_PARSE = 43,
    };

    // Loads a file (any path the file system or Qt resources can open).
    Error load(const QString& path);
    Error parse(const QString& text);

    int error_line() const { return mErrorLine; }
    bool has_section(const QString& section) const;
    bool has_key(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Sections in file order; a section that appears twice is merged into the first.
    QStringList sections() const;
    QStringList keys(const QString& section) const;

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> entries;
    };
    const Section* find(const QString& name) const;
    QList<Section> mSections;
    int mErrorLine = 0;
};

} // namespace platform
