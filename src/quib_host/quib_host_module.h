#pragma once

#include "cmdline.h"
#include "platform/node.h"
#include "quib_instance.h"
#include "tuvi/task_handle.h"

#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QJSValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QUdpSocket;

namespace platform {
class Timer;
}
namespace tuvi {
class Canvas;
}

namespace quib_host {

class Connection;
class QuibDataUnpacker;
class QuibHostApi;
class StatusScreen;

// The quib host module: a network interface toward one quib access point (a
// TCP server and a UDP socket, the service request), the ZOLM connections
// from it, the package they push (unpacked at the fixed step, run once the
// user agrees) and the API the running quib works through. Its task shows the
// status screen until the quib shows a region of its own canvas.
//
// How the quib is run: once the user confirms, the instancer (QuibRuntime::create
// in the application, see quib_instance.h and runtime_instance.cpp) gets the
// unpack directory and the API object. The host then owns the runtime: it
// reparents the root GUI into "quib_canvas", calls the quib's methods only
// through QuibInstance::call_method (widget factories with no arguments, taking
// a returned form that no view shows; ZOLM extensions with the parsed command
// line as a dictionary and the wrapped connection), asks QuibInstance::go_back
// for the task's back operation, and destroys the runtime after the root GUI is
// off the canvas, at the end of a frame, never inside a script call.
class QuibHostModule : public QObject, public platform::Node {
    Q_OBJECT
  public:
    enum NetInterfaceState {
        NET_INTERFACE_STATE_CLOSED = 0,
        NET_INTERFACE_STATE_OPENING = 1,
        NET_INTERFACE_STATE_OPEN = 2,
    };
    static constexpr int MAX_CONNECTIONS = 16;
    static constexpr double POLL_INTERVAL_SHOWN = 0.05;
    static constexpr double POLL_INTERVAL_HIDDEN = 0.1;
    // Seconds the host waits for a quib after asking for one ("wait_timer");
    // then the status screen says so and offers Retry.
    static constexpr double WAIT_LIMIT = 30.0;
    // Opens a port of a kind (tuvi::Tuvi::PORT_TYPE_TCP/UDP); the core's listen.
    using Listen = std::function<int(const std::function<int(int)>& try_listen, int kind)>;

    QuibHostModule();
    ~QuibHostModule() override;

    void ready() override;
    void ending() override;

    void connect_to_interface(const QString& address, int udp_port);
    // "" when unpacking starts, else why not.
    QString load_quib(const QByteArray& package);
    // "" or a null QVariant when the entry is dropped. Levels "debug", "notice", "error".
    QVariant add_log_entry(QObject* source, const QString& level, const QVariant& content);
    // "" or a null QVariant when the value is unchanged.
    QVariant set_variable(const QString& name, const QVariant& value);
    QString get_variable(const QString& name) const;
    QStringList get_variables() const;
    QString send(const QByteArray& bytes, const QString& address, QObject* sender = nullptr);
    QString show_region(const QRectF& rectangle, bool fullscreen = false);
    QString set_icon(const QImage& image);
    bool add_widget_factory(const QString& product_id, const QString& product_name,
                            const QJSValue& object, const QString& method);
    bool remove_widget_factory(const QString& product_id);
    std::optional<Cmdline> parse_cmdline(const QString& text) const;
    // A text, or a null QVariant.
    QVariant get_path_from_node(QObject* object) const;
    QObject* get_node_from_path(const QString& path) const;
    QString get_tmp_dir() const;
    QList<Connection*> get_connections() const;
    void update_quib_download_progress(double fraction);
    bool go_back();
    void kill();
    void exit();
    // Removes the running quib (or the package being unpacked or waiting for
    // the user) and shows the status screen again: "" or "no QUIB loaded".
    QString remove_quib(const QString& name = {});

    // The user's answer on the confirmation screen.
    void confirm_run();
    void decline_run();

    // The name the access point goes by (from the scan), shown when asking the user.
    void set_access_point_name(const QString& name) { mAccessPointName = name; }

    // Seams for tests.
    void set_instancer(QuibInstancer instancer) { mInstancer = std::move(instancer); }
    void set_listen(Listen listen) { mListen = std::move(listen); }

    int task_id() const { return mTask.id(); }
    NetInterfaceState net_interface_state() const { return mNetState; }
    int tcp_port() const { return mTcpPort; }
    int udp_port() const { return mUdpPort; }
    QString access_point_address() const { return mAccessPointAddress; }
    int access_point_port() const { return mAccessPointPort; }
    QuibHostApi* api() const { return mQuibHostApi; }
    StatusScreen* status_screen() const { return mStatusScreen; }
    tuvi::Canvas* status_canvas() const { return mStatusCanvas; }
    tuvi::Canvas* quib_canvas() const { return mQuibCanvas; }
    platform::Timer* network_input_timer() const { return mNetworkInputTimer; }
    platform::Timer* wait_timer() const { return mWaitTimer; }
    // Asks the access point again (the status screen's Retry).
    void retry();
    QObject* connections_node() const { return mConnections; }
    QuibInstance* quib() const { return mQuib.get(); }
    QWidget* quib_root() const { return mQuibRoot; }
    bool unpacking() const { return mQuibDataUnpacker != nullptr; }
    bool awaiting_confirmation() const { return mAwaitingConfirmation; }
    bool status_screen_shown() const { return mStatusShown; }
    QString unpack_dir() const { return get_tmp_dir() + QStringLiteral("quib_data"); }
    int widget_factory_task_id(const QString& product_id) const {
        return mWidgetFactoryTaskIds.value(product_id, -1);
    }
    QImage icon() const;

    static QString icon_path() { return QStringLiteral("quib_host/quib_host.svg"); }

  signals:
    void quib_displayed(QObject* root);
    void quib_concealed(QObject* root);
    void new_log_entry3(QObject* source, const QString& level, const QVariant& content);
    void var_changed1(const QString& name);
    void var_changed2(const QString& name, const QString& value);
    void var_changed3(const QString& name, const QString& value, const QString& old_value);

  private:
    void network_poll();
    void accept_connection();
    void close_interface();
    void on_fixed_step(double delta);
    void start_stepping();
    void unpack_step();
    void ask_user();
    void instance_quib();
    void set_displayed(bool displayed);
    void show_status_screen();
    void show_waiting_text();
    bool waiting_for_quib() const;
    void stop_waiting();
    void waited_too_long();
    void log_host(const QString& level, const QVariant& content) {
        add_log_entry(this, level, content);
    }
    bool in_tree(const QObject* object) const;
    QObject* make_widget(const QJSValue& object, const QString& method);
    void drop_quib();

    tuvi::TaskHandle mTask;
    QMap<QString, int> mWidgetFactoryTaskIds;
    QMap<QString, QString> mVariables;
    std::unique_ptr<QuibDataUnpacker> mQuibDataUnpacker;
    QuibHostApi* mQuibHostApi = nullptr;

    NetInterfaceState mNetState = NET_INTERFACE_STATE_CLOSED;
    QUdpSocket* mUdp = nullptr;
    QTcpServer* mTcpServer = nullptr;
    int mTcpPort = -1;
    int mUdpPort = -1;
    QString mGroupName;
    QString mAccessPointAddress;
    QHostAddress mAccessPointHost;
    int mAccessPointPort = 0;
    QString mAccessPointName;

    QObject* mIcon = nullptr;
    platform::Timer* mNetworkInputTimer = nullptr;
    platform::Timer* mWaitTimer = nullptr;
    tuvi::Canvas* mStatusCanvas = nullptr;
    StatusScreen* mStatusScreen = nullptr;
    tuvi::Canvas* mQuibCanvas = nullptr;
    QObject* mConnections = nullptr;

    std::unique_ptr<QuibInstance> mQuib;
    QPointer<QWidget> mQuibRoot;
    QuibInstancer mInstancer;
    Listen mListen;
    int mPackageSize = 0;
    int mPackageFiles = 0;
    bool mAwaitingConfirmation = false;
    bool mStatusShown = true;
    bool mStepping = false;
    bool mEnded = false;
    int mDisplayedCanvases = 0;
};

// "debug", "notice" or "error".
QString level_name(LogLevel level);

} // namespace quib_host
