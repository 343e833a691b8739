#pragma once

#include <QByteArray>
#include <QString>

namespace quib_host {

// Whether a package file is text whose resource references are rewritten: the
// extensions ui, js, json, xml, txt and qss (any case).
bool is_rewritten_text(const QString& file_name);

// Replaces every whole resource reference, ":/" or "qrc:/" at the start of an
// XML text node or attribute value or of a string literal (right after '>',
// '"', '\'', '`', or "(" as in a style sheet's url(...), or at the very start),
// by dir_prefix (the unpack directory with its trailing "/"). The prefix inside
// other text ("http://host") is left alone. Works on the bytes: UTF-8 stays
// as it was, invalid sequences included.
QByteArray rewrite_resource_refs(const QByteArray& text, const QByteArray& dir_prefix);

} // namespace quib_host
