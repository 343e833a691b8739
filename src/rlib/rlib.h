#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

// Small stateless operations used throughout the system.
namespace rlib {

// A new object tree from the scene registry, not yet in any tree; null (and a
// message on standard output) when the scene cannot be loaded or instanced.
QObject* instance_scene(const QString& path);

QString join_array(const QVariantList& list, const QString& separator = {});
QString join_array_tree(const QVariantList& list, const QStringList& separators, bool escape = false,
                        int depth = 0);

bool ws(QChar c);
QString hd(const QString& text);
QString tl(const QString& text);

// Bytes, or nullopt for bad padding; an empty array for a bad length.
std::optional<QByteArray> base64_decode(const QString& text);

// Files below folder whose names match pattern ("*" and "?"), recursively, in
// directory listing order; names beginning with "." are skipped.
QStringList find_files(const QString& folder, const QString& pattern);

void set_meta_recursive(QObject* obj, const QString& name, const QVariant& value);

QByteArray encode_uint16(int value);

// The text form of a value as the system shows it (numbers in their ordinary
// form, lists joined by ", ").
QString to_text(const QVariant& value);

} // namespace rlib
