#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quib_host::ustar {

// A ustar header block for a regular file: the name (at most 100 bytes, not
// empty), mode 0644, the size in octal, the checksum, type '0', magic "ustar".
QByteArray file_header(const QByteArray& name, int64_t size);

struct PackedEntry {
    QByteArray name; // "/"-separated, relative to the package top
    QByteArray data;
};

// A package of these files in this order, each padded to 512 bytes, ended by
// two zero blocks.
QByteArray pack(const QList<PackedEntry>& entries);

struct PackResult {
    QByteArray package;
    QStringList files; // in package order
};

// Packs the regular files below dir, in name order, as a quib package. Names
// beginning with "." are left out, as are symbolic links (never followed).
// Fails (nullopt, *error says why) when a name has more than 100 bytes, a
// file cannot be read, or the package would exceed max_size.
std::optional<PackResult> pack_directory(const QString& dir, int64_t max_size, QString* error);

} // namespace quib_host::ustar
