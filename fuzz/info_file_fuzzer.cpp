// The .info reader on arbitrary text. Checks, besides survival: a failed parse
// leaves nothing and names a line of the text; a parsed file written back in
// the reader's own syntax (every value quoted and escaped) reads back to the
// same sections, keys and values, in the same order.
#include "platform/info_file.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

using platform::InfoFile;

namespace {
void check(bool ok) {
    if (!ok)
        std::abort();
}

QString quoted(const QString& value) {
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\'), out += c;
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

struct Entry {
    QString section, key, value;
    bool operator==(const Entry&) const = default;
};

QList<Entry> contents(const InfoFile& f) {
    QList<Entry> out;
    for (const QString& s : f.sections())
        for (const QString& k : f.keys(s))
            out.append({s, k, f.value(s, k)});
    return out;
}

QString written(const InfoFile& f) {
    // A first empty line: a key beginning with U+FEFF is not taken for a byte order mark.
    QString out = QStringLiteral("\n");
    const QStringList sections = f.sections();
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const QString& s = sections[i];
        const QStringList keys = f.keys(s);
        // The unnamed section, first and with keys, needs no header; elsewhere "[ ]" names it.
        if (!(s.isEmpty() && i == 0 && !keys.isEmpty()))
            out +=
                QLatin1Char('[') + (s.isEmpty() ? QStringLiteral(" ") : s) + QLatin1String("]\n");
        for (const QString& k : keys)
            out += k + QLatin1Char('=') + quoted(f.value(s, k)) + QLatin1Char('\n');
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    InfoFile f;
    const InfoFile::Error error = f.parse(text);
    check(error == InfoFile::OK || error == InfoFile::ERR_PARSE);
    if (error != InfoFile::OK) {
        check(f.sections().isEmpty());
        check(f.error_line() >= 1 && f.error_line() <= text.count(QLatin1Char('\n')) + 1);
        return 0;
    }
    const QList<Entry> first = contents(f);
    const QStringList sections = f.sections();
    check(QSet<QString>(sections.begin(), sections.end()).size() == sections.size());
    for (const Entry& e : first)
        check(f.has_key(e.section, e.key) && !e.key.isEmpty());

    InfoFile again;
    check(again.parse(written(f)) == InfoFile::OK);
    check(contents(again) == first);
    return 0;
}
