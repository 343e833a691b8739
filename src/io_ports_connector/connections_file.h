#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace io_ports_connector {

// One saved connection.
struct SavedConnection {
    QString output;
    QString input;
    bool disabled = false;
    bool operator==(const SavedConnection&) const = default;
};

struct LoadResult {
    enum class Status {
        Loaded,    // the whole file was read
        Damaged,   // not valid JSON: the connections before the damage were read
        NotLoaded, // missing, unreadable, not an object of version 0, or nothing to save
    };
    Status status = Status::NotLoaded;
    QList<SavedConnection> connections;
    // Why a damaged file stopped being read (the parser's words and the offset),
    // or why a file that is there was not loaded.
    QString problem;
    // Where a damaged or broken file was copied aside (the file itself stays).
    QString kept_as;
    // Connection objects left out (a member missing or of the wrong type).
    int skipped = 0;
};

// Reads the text of a saved file. A file cut short or broken in the middle keeps
// the connection objects that came whole before the damage. Objects without a
// text "output" and "input" are skipped; "disabled" is false when absent and
// the object is skipped when it is not a boolean.
LoadResult parse_connections(const QByteArray& text);

// The file's text: one JSON object, "version" first (so a file cut short still
// names its version), without a line end.
QByteArray serialize_connections(const QList<SavedConnection>& connections);

// Reads a file of at most 4 MiB; a missing, unreadable or larger file is
// NotLoaded. A damaged or broken file (not one of another version) is copied
// aside as PATH.bad (PATH.bad.1, ... for another text) and left as it was.
LoadResult load_connections_file(const QString& path);

// Writes a file atomically, making its folder when missing. On failure the old
// file stays whole and `error` tells why.
bool save_connections_file(const QString& path, const QList<SavedConnection>& connections,
                           QString* error);

} // namespace io_ports_connector
