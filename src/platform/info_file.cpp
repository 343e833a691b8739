#include "info_file.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace platform {

namespace {

// Decodes a double-quoted value starting at text[0] == '"'. Only blanks or a
// comment may follow the closing quote.
std::optional<QString> unquote(QStringView text) {
    QString out;
    qsizetype i = 1;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"'))
            break;
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[++i];
            switch (n.unicode()) {
            case 'n': out += QLatin1Char('\n'); break;
            case 't': out += QLatin1Char('\t'); break;
            default: out += n; break;
            }
            continue;
        }
        out += c;
    }
    if (i >= text.size())
        return std::nullopt;
    const QStringView rest = text.mid(i + 1).trimmed();
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(';')) && !rest.startsWith(QLatin1Char('#')))
        return std::nullopt;
    return out;
}

} // namespace

InfoFile::Error InfoFile::load(const QString& path) {
    mSections.clear();
    mErrorLine = 0;
    QFile f(path);
    if (!f.exists())
        return ERR_FILE_NOT_FOUND;
    if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly))
        return ERR_FILE_CANT_OPEN;
    return parse(QString::fromUtf8(f.readAll()));
}

InfoFile::Error InfoFile::parse(const QString& text) {
    mSections.clear();
    mErrorLine = 0;
    Section* current = nullptr;
    // A byte order mark at the start is not part of the first line.
    const QStringList lines =
        (text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // "[name]", optionally followed by a comment.
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QStringView after = close > 0 ? QStringView(line).mid(close + 1).trimmed() : QStringView();
            if (close > 0 && (after.startsWith(QLatin1Char(';')) || after.startsWith(QLatin1Char('#'))))
                line.truncate(close + 1);
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3) {
                mErrorLine = int(n + 1);
                mSections.clear();
                return ERR_PARSE;
            }
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = nullptr;
            for (Section& s : mSections)
                if (s.name == name)
                    current = &s;
            if (!current) {
                mSections.append({name, {}});
                current = &mSections.last();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? line.left(eq).trimmed() : QString();
        if (key.isEmpty()) {
            mErrorLine = int(n + 1);
            mSections.clear();
            return ERR_PARSE;
        }
        QString value = line.mid(eq + 1).trimmed();
        if (value.startsWith(QLatin1Char('"'))) {
            auto unq = unquote(value);
            if (!unq) {
                mErrorLine = int(n + 1);
                mSections.clear();
                return ERR_PARSE;
            }
            value = *unq;
        }
        if (!current) {
            // Keys before the first header belong to the unnamed section.
            mSections.prepend({QString(), {}});
            current = &mSections.first();
        }
        auto& entries = current->entries;
        bool replaced = false;
        for (auto& e : entries)
            if (e.first == key) {
                e.second = value;
                replaced = true;
            }
        if (!replaced)
            entries.append({key, value});
    }
    return OK;
}

const InfoFile::Section* InfoFile::find(const QString& name) const {
    for (const Section& s : mSections)
        if (s.name == name)
            return &s;
    return nullptr;
}

bool InfoFile::has_section(const QString& section) const { return find(section) != nullptr; }

bool InfoFile::has_key(const QString& section, const QString& key) const {
    const Section* s = find(section);
    if (!s)
        return false;
    for (const auto& e : s->entries)
        if (e.first == key)
            return true;
    return false;
}

QString InfoFile::value(const QString& section, const QString& key, const QString& fallback) const {
    const Section* s = find(section);
    if (!s)
        return fallback;
    for (const auto& e : s->entries)
        if (e.first == key)
            return e.second;
    return fallback;
}

QStringList InfoFile::sections() const {
    QStringList out;
    for (const Section& s : mSections)
        out << s.name;
    return out;
}

QStringList InfoFile::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = find(section))
        for (const auto& e : s->entries)
            out << e.first;
    return out;
}

} // namespace platform
