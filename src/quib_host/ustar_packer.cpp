#include "ustar_packer.h"

#include "ustar.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace quib_host::ustar {

namespace {

void put_octal(QByteArray& block, int offset, int width, int64_t value) {
    // width - 1 digits and a NUL.
    const QByteArray digits =
        QByteArray::number(qlonglong(value), 8).rightJustified(width - 1, '0');
    std::memcpy(block.data() + offset, digits.constData(), size_t(width - 1));
    block[offset + width - 1] = '\0';
}

} // namespace

QByteArray file_header(const QByteArray& name, int64_t size) {
    QByteArray block(BLOCK, '\0');
    std::memcpy(block.data(), name.constData(), size_t(std::min<qsizetype>(name.size(), 100)));
    put_octal(block, 100, 8, 0644); // mode
    put_octal(block, 108, 8, 0);    // uid
    put_octal(block, 116, 8, 0);    // gid
    put_octal(block, 124, 12, size);
    put_octal(block, 136, 12, 0); // mtime
    block[156] = '0';             // regular file
    std::memcpy(block.data() + 257, "ustar", 6);
    std::memcpy(block.data() + 263, "00", 2);
    // The checksum counts its own field as eight blanks.
    std::memset(block.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (char c : std::as_const(block))
        sum += static_cast<unsigned char>(c);
    const QByteArray digits = QByteArray::number(sum, 8).rightJustified(6, '0');
    std::memcpy(block.data() + 148, digits.constData(), 6);
    block[154] = '\0';
    block[155] = ' ';
    return block;
}

QByteArray pack(const QList<PackedEntry>& entries) {
    QByteArray out;
    for (const PackedEntry& e : entries) {
        out += file_header(e.name, e.data.size());
        out += e.data;
        out += QByteArray(padded(e.data.size()) - e.data.size(), '\0');
    }
    out += QByteArray(2 * BLOCK, '\0');
    return out;
}

std::optional<PackResult> pack_directory(const QString& dir, int64_t max_size, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<PackResult> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QFileInfo top(dir);
    if (!top.isDir())
        return fail(dir + QStringLiteral(": not a directory"));
    const QDir base(top.absoluteFilePath());
    QStringList names;
    QDirIterator it(base.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = base.relativeFilePath(info.filePath());
        // Hidden names anywhere on the path, links and anything but a file stay out.
        const QStringList parts = relative.split(QLatin1Char('/'));
        const bool hidden = std::any_of(parts.begin(), parts.end(), [](const QString& p) {
            return p.startsWith(QLatin1Char('.'));
        });
        if (hidden || info.isSymLink() || !info.isFile())
            continue;
        // A file below a linked directory is reached through the link: left out.
        if (!info.canonicalFilePath().startsWith(QFileInfo(base.path()).canonicalFilePath() +
                                                 QLatin1Char('/')))
            continue;
        names << relative;
    }
    names.sort();
    QList<PackedEntry> entries;
    int64_t total = 2 * BLOCK;
    for (const QString& name : std::as_const(names)) {
        const QByteArray encoded = name.toUtf8();
        if (encoded.size() > 100)
            return fail(name + QStringLiteral(": name longer than 100 bytes"));
        QFile file(base.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return fail(name + QStringLiteral(": ") + file.errorString());
        total += BLOCK + padded(file.size());
        if (total > max_size)
            return fail(QStringLiteral("package larger than %1 bytes").arg(max_size));
        entries << PackedEntry{encoded, file.readAll()};
    }
    return PackResult{pack(entries), names};
}

} // namespace quib_host::ustar
