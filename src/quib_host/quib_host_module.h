#pragma once

#include "cmdline.h"

#include "platform/node.h"
#include "quib_instance.h"
#include "quib_link.h"
#include "quib_package_pipeline.h"
#include "tuvi/task_handle.h"
#include <QLabel>
#include <optional>

#include <QImage>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

namespace platform {
class Timer;
}
namespace tuvi {
class Canvas;
}

namespace quib_host {

class Connection;
class QuibHostApi;
class QuibSession;
class StatusScreen;

// The quib host module: its task, its canvases and the three parts it wires.
// The link (quib_link.h) is the network interface toward one access point and
// its ZOLM connections, polled at each tick of "network_input_timer"; the
// package pipeline (quib_package_pipeline.h) waits for the package, unpacks it
// at the fixed step and asks the user; the session (quib_session.h) runs the
// quib once the user agrees and is what the API object reaches. The task shows
// the status screen until the quib shows a region of its own canvas.
class QuibHostModule : public QObject, public platform::Node {
    Q_OBJECT
  public:
    using NetInterfaceState = QuibLink::NetInterfaceState;
    static constexpr NetInterfaceState NET_INTERFACE_STATE_CLOSED =
        QuibLink::NET_INTERFACE_STATE_CLOSED;
    static constexpr NetInterfaceState NET_INTERFACE_STATE_OPENING =
        QuibLink::NET_INTERFACE_STATE_OPENING;
    static constexpr NetInterfaceState NET_INTERFACE_STATE_OPEN =
        QuibLink::NET_INTERFACE_STATE_OPEN;
    static constexpr int MAX_CONNECTIONS = QuibLink::MAX_CONNECTIONS;
    static constexpr double POLL_INTERVAL_SHOWN = 0.05;
    static constexpr double POLL_INTERVAL_HIDDEN = 0.1;
    // Seconds the host waits for a quib after asking for one ("wait_timer");
    // then the status screen says so and offers Retry.
    static constexpr double WAIT_LIMIT = QuibPackagePipeline::WAIT_LIMIT;
    using Listen = QuibLink::Listen;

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
    void set_access_point_name(const QString& name);

    // Seams for tests.
    void set_instancer(QuibInstancer instancer);
    void set_listen(Listen listen);

    int task_id() const { return mTask.id(); }
    NetInterfaceState net_interface_state() const { return mLink->state(); }
    int tcp_port() const { return mLink->tcp_port(); }
    // Why the quib may not open the interface toward address (logged), or "".
    QString quib_interface_problem(const QString& address);
    int udp_port() const { return mLink->udp_port(); }
    QString access_point_address() const { return mLink->access_point_address(); }
    int access_point_port() const { return mLink->access_point_port(); }
    QuibHostApi* api() const { return mQuibHostApi; }
    StatusScreen* status_screen() const { return mStatusScreen; }
    tuvi::Canvas* status_canvas() const { return mStatusCanvas; }
    tuvi::Canvas* quib_canvas() const { return mQuibCanvas; }
    // Over a running quib while no peer is connected after one was.
    QLabel* disconnected_label() const { return mDisconnected; }
    platform::Timer* network_input_timer() const { return mNetworkInputTimer; }
    platform::Timer* wait_timer() const { return mPipeline->wait_timer(); }
    // Asks the access point again (the status screen's Retry).
    void retry();
    QObject* connections_node() const { return mConnections; }
    QuibInstance* quib() const;
    QWidget* quib_root() const;
    bool unpacking() const { return mPipeline->unpacking(); }
    bool awaiting_confirmation() const { return mPipeline->awaiting_confirmation(); }
    bool status_screen_shown() const { return mStatusShown; }
    QString unpack_dir() const { return get_tmp_dir() + QStringLiteral("quib_data"); }
    int widget_factory_task_id(const QString& product_id) const;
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
    void instance_quib();
    void set_displayed(bool displayed);
    void show_status_screen();
    void on_fixed_step(double delta);
    void set_turning(bool on);
    void log_host(const QString& level, const QVariant& content) {
        add_log_entry(this, level, content);
    }

    tuvi::TaskHandle mTask;
    QuibHostApi* mQuibHostApi = nullptr;
    QObject* mIcon = nullptr;
    platform::Timer* mNetworkInputTimer = nullptr;
    tuvi::Canvas* mStatusCanvas = nullptr;
    StatusScreen* mStatusScreen = nullptr;
    tuvi::Canvas* mQuibCanvas = nullptr;
    QObject* mConnections = nullptr;

    std::unique_ptr<QuibSession> mSession;
    std::unique_ptr<QuibLink> mLink;
    std::unique_ptr<QuibPackagePipeline> mPipeline;
    bool mStatusShown = true;
    void update_disconnected(int connections);
    QLabel* mDisconnected = nullptr; // in the quib canvas's scene, over the quib
    bool mHadPeer = false;
    std::optional<QRectF> mShownRegion;
    // The emblem turns at the fixed step while the status screen shows.
    QMetaObject::Connection mTurning;
};

} // namespace quib_host
