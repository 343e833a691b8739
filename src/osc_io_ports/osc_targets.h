#pragma once

#include <QList>
#include <QString>

namespace osc_io_ports {

// A target kept across runs: where to send and the port to listen on.
struct OscTarget {
    QString host;
    int port = 0;
    int listen_port = 0;
    bool same_peer(const OscTarget& o) const { return host == o.host && port == o.port; }
    bool operator==(const OscTarget&) const = default;
};

// The targets opened, kept in "etc/osc_targets.json" of the user data
// directory ({"version": 0, "targets": [{"host", "port", "listen"}]}), one per
// host and port. A file that cannot be read as such is moved aside (NAME.bad).
namespace saved_targets {

inline const QString FILE_PATH = QStringLiteral("etc/osc_targets.json");

// The saved targets; `problem` tells why the file was not used (empty when it
// was, or is missing).
QList<OscTarget> load(QString* problem = nullptr);
// Keeps `target` in place of `before` (a target this one replaces, or an empty
// one) and of any entry for the same peer. False with `problem` when not saved.
bool keep(const OscTarget& target, const OscTarget& before, QString* problem = nullptr);
// Forgets the target's peer. False with `problem` when the file was not saved.
bool forget(const OscTarget& target, QString* problem = nullptr);

} // namespace saved_targets

} // namespace osc_io_ports
