#pragma once

#include "osc_packet.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <functional>
#include <lo/lo.h>
#include <memory>
#include <vector>

class QSocketNotifier;
struct sockaddr_storage;

namespace osc_io_ports {

// A UDP endpoint speaking OSC: liblo's socket, read on the event loop when the
// notifier says it is readable (liblo runs no thread of its own). Messages go
// to a target address from the listening socket, so a peer that answers to
// the sender reaches this endpoint.
class OscEndpoint : public QObject {
    Q_OBJECT
  public:
    // Datagrams read per readable notice; the rest wait for the next turn of
    // the event loop, so a flood does not hold it.
    static constexpr int MAX_READS_PER_NOTICE = 64;
    // A source's malformed packets are noted at most once per this many seconds.
    static constexpr double MALFORMED_NOTE_PERIOD = 60.0;
    static constexpr qsizetype MAX_NOTED_SOURCES = 1024;

    explicit OscEndpoint(QObject* parent = nullptr);
    ~OscEndpoint() override;

    // Listens on `port` of every address (0: a free one); false with an error
    // text when the socket cannot be made.
    bool listen(int port, QString* error = nullptr);
    int listening_port() const { return mPort; }
    // Where sent messages go; false when the address cannot be made. Only
    // datagrams from the target's host (from any of its ports) are taken.
    bool set_target(const QString& host, int port);
    // Takes datagrams from every sender instead (off by default).
    void set_accept_any_source(bool on) { mAcceptAnySource = on; }
    bool send(const QString& address, const QVariant& value);

    // Reads what is waiting (the notifier calls it).
    void read_datagrams();

    qint64 malformed_count() const { return mMalformed; }
    // Datagrams dropped because they did not come from the target's host.
    qint64 foreign_count() const { return mForeign; }
    // Seconds now (the engine's clock by default).
    void set_clock(std::function<double()> clock) { mClock = std::move(clock); }

  signals:
    void message_received(const osc_io_ports::OscMessage& message);
    // Once per source per period: the packets dropped since the last note.
    void malformed_noted(const QString& source, qint64 dropped);
    // The same for datagrams from a host other than the target.
    void foreign_noted(const QString& source, qint64 dropped);

  private:
    struct SourceNote {
        double last = -1;
        qint64 pending = 0;
    };
    void note(QHash<QString, SourceNote>& notes, const QString& source,
              void (OscEndpoint::*noted)(const QString&, qint64));
    bool from_target(const sockaddr_storage& from) const;

    lo_server mServer = nullptr;
    lo_address mTarget = nullptr;
    QSocketNotifier* mNotifier = nullptr;
    int mPort = 0;
    qint64 mMalformed = 0;
    qint64 mForeign = 0;
    QHash<QString, SourceNote> mNotes;
    QHash<QString, SourceNote> mForeignNotes;
    QList<QHostAddress> mTargetHosts;
    bool mAcceptAnySource = false;
    std::function<double()> mClock;
    std::vector<char> mBuffer;
};

} // namespace osc_io_ports
