#pragma once

#include "platform/saved_state.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

namespace network_scanners {

// Milliseconds since the epoch. The memory outlives the process, so it is kept
// by the wall clock, not by the engine's.
using WallClock = std::function<qint64()>;
WallClock probe_clock();
// Scans started afterwards read this clock; {} restores the system clock.
void set_probe_clock(WallClock clock);

// The RFB servers that answered a probe lately, kept in a JSON file that is
// replaced atomically: {"version": 0, "answered": {"ADDRESS:PORT": ms}}.
//
// Xtigervnc counts every connection that ends before a login as a failed login,
// however the probe ends it (closed before or after the server's version, reset,
// answered up to the security list, held open for seconds), forgets the count
// only when a login succeeds, and refuses the address after five. No probe
// escapes that, so a server that answered less than HOLD_MS ago is reported
// from here instead of probed again, also by the next start of the application.
// One memory serves one scan, which looks at each address and port once.
class ProbeMemory {
  public:
    // Long enough that start-ups in a row probe a server once; short enough that
    // a server stopped since stays in the list for a few minutes at most.
    static constexpr qint64 HOLD_MS = 5 * 60 * 1000;
    // Entries kept; the file is read at every scan.
    static constexpr int MAX_ENTRIES = 4096;
    static constexpr qint64 MAX_FILE_SIZE = 512 * 1024;

    enum class Verdict {
        Probe,      // test the port
        Remembered, // report it as found without a probe
        Seen,       // already probed or reported in this scan: nothing
    };

    // Reads the file; a missing or broken one is an empty memory (the next save
    // replaces a broken one).
    ProbeMemory(QString path, WallClock clock);
    // "etc/rfb_probe_memory.json" in the user data directory.
    static QString default_path();

    // What this scan does with the port; a second call for it answers Seen.
    Verdict check(const QString& address, int port);
    // The server accepted a probe now; saved at once.
    void answered(const QString& address, int port);
    // Nothing listens there (any more).
    void closed(const QString& address, int port);

    // Whether the server answered less than HOLD_MS ago.
    bool is_fresh(const QString& address, int port) const;
    int size() const { return int(mAnswered.size()); }
    QString path() const { return mPath; }
    // Why the last save failed, or empty.
    QString save_error() const { return mSaveError; }

  private:
    static QString key(const QString& address, int port);
    bool fresh(qint64 when) const;
    platform::SavedState file() const;
    void load();
    void save();

    QString mPath;
    WallClock mClock;
    QHash<QString, qint64> mAnswered;
    QSet<QString> mSeen;
    QString mSaveError;
};

} // namespace network_scanners
