#pragma once

#include "data_router/port_handle.h"
#include "osc_endpoint.h"
#include "osc_packet.h"
#include "osc_targets.h"
#include "platform/node.h"
#include "tuvi/task_handle.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <map>
#include <memory>

namespace osc_io_ports {

class OscConfigGui;

// One OSC peer as ports below "osc/HOST_PORT": every address received becomes
// an output port carrying its value (metadata "osc_type": the type tags), with
// an input port of the same path whose values are sent to the peer. Sending
// keeps to one message per address per frame: the newest value of the frame.
// Its task shows the configuration screen.
class OscIoPorts : public QObject, public platform::Node {
    Q_OBJECT
  public:
    static inline const QString ROOT = QStringLiteral("osc");
    static inline const QString TYPE_META = QStringLiteral("osc_type");

    OscIoPorts();
    ~OscIoPorts() override;

    // Sends to host:port and listens on listen_port (0: a free one). False with
    // the reason in error() when the socket cannot be made. A target that works
    // is kept in the saved targets (in place of this module's earlier one), with
    // the port it listens on; ending the task forgets it.
    bool configure(const QString& host, int port, int listen_port);
    QString host() const { return mHost; }
    int port() const { return mPort; }
    int listening_port() const;
    // Marks the module as the one of a saved target (restored at start-up), so
    // that ending the task forgets it even when configure() fails.
    void set_saved_target(const OscTarget& target) { mSaved = target; }
    const OscTarget& saved_target() const { return mSaved; }
    QString error() const { return mError; }
    // "osc/HOST_PORT".
    QString port_prefix() const;

    // Makes the ports of an address before it is first received; false for an
    // address that is not a plain OSC address.
    bool add_address(const QString& address);
    QStringList addresses() const;
    // What the address last received (null when nothing yet).
    QVariant last_value(const QString& address) const;
    // Sends every input port's current value now (for a peer that came up later).
    void send_all();

    OscEndpoint* endpoint() const { return mEndpoint.get(); }
    qint64 sent_count() const { return mSent; }

    void ready() override;
    void ending() override;
    OscConfigGui* gui() const { return mGui; }
    int task_id() const { return mTask.id(); }

  private:
    struct Address {
        data_router::PortHandle output;
        data_router::PortHandle input;
    };
    Address* ports_of(const QString& address);
    void received(const OscMessage& message);
    void queue(const QString& address, const QVariant& value);
    void flush();
    void refresh_gui_later();
    void refresh_gui();
    void keep_target(const OscTarget& target);
    void forget_target();

    std::unique_ptr<OscEndpoint> mEndpoint;
    QString mHost;
    int mPort = 0;
    QString mError;
    std::map<QString, Address> mAddresses;
    QHash<QString, QVariant> mPending;
    QStringList mPendingOrder;
    bool mFlushAsked = false;
    qint64 mSent = 0;
    OscConfigGui* mGui = nullptr;
    QObject* mCanvas = nullptr;
    tuvi::TaskHandle mTask;
    bool mRefreshAsked = false;
    OscTarget mSaved; // the target kept in the saved targets (empty host: none)
};

} // namespace osc_io_ports
