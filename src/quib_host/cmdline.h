#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace quib_host {

// One ZOLM command line taken apart (the text after the first "/" of a message).
struct Cmdline {
    QString raw;                       // the command line as received
    QString command;                   // the first word
    QMap<QString, QString> attributes; // "--name" or "--name=value" words after the command
    QStringList arguments;             // words and quoted strings after the attributes
    QString arguments_raw;             // the text the arguments were read from, unchanged

    // The dictionary form handed to scripts: "raw", "command", "attributes"
    // (name -> text), "arguments" (list of texts), "arguments_raw".
    QVariantMap to_variant() const;
    bool operator==(const Cmdline&) const = default;
};

// Parses a command line. Whitespace is a blank or a tab. After the command word,
// attributes are read while the rest begins with "--": "-- " ends them (the "--"
// is dropped); "--name" gives an empty value; "--name=value" takes the value up
// to the next whitespace, or a quoted string when it begins with "'". Then the
// arguments: quoted strings or words. A quoted string runs from "'" to the next
// "'" not directly preceded by a backslash; inside it "\'" stands for "'" and
// every other backslash is kept. No command word or an unclosed quote: nullopt.
std::optional<Cmdline> parse_cmdline(const QString& text);

} // namespace quib_host
