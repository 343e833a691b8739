#pragma once

#include "control_message.h"
#include "platform/node.h"
#include "tuvi/task_handle.h"
#include "vjoy_controller.h"

#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QUdpSocket;

namespace vjoyctrl {

class Connection;
class OpenConnectionDialog;
class StatusPanel;
class UpdatePacket;
class VjoyClientGui;

// The vJoy client module: one connection to one server, its sixteen controllers,
// its task with the open-connection dialog, and the update packets it sends.
class VjoyClient : public QObject, public platform::Node, public SendRequester {
    Q_OBJECT
public:
    static constexpr double SEND_UPDATE_INTERVAL = 0.05;

    VjoyClient();
    ~VjoyClient() override;

    void ready() override;
    // Stops handling and sending; the task and the client's own logger go.
    void ending() override;

    void connect_to_server(const QString& address, int port);
    void send_update() override;
    bool send_packet(const QByteArray& data, const QString& address, int port);
    // Ends the client (freed at the end of the frame).
    void kill();
    // Connects again to the server given last (the status panel's Retry).
    void retry();

    int task_id() const { return mTask.id(); }
    QString server_address() const { return mServerAddress; }
    int server_tcp_port() const { return mServerTcpPort; }
    int server_udp_port() const { return mServerUdpPort; }
    QString server_hostname() const { return mServerHostname; }
    int client_id() const { return mClientId; }
    bool send_pending() const { return mSendPending; }
    QList<VjoyController*> controllers() const;
    VjoyController* controller(const QString& id_word) const;
    Connection* connection() const { return mConnection; }
    VjoyClientGui* gui() const { return mGui; }
    OpenConnectionDialog* dialog() const;
    StatusPanel* status_panel() const;
    QObject* canvas() const { return mCanvas; }
    QObject* logger() const { return mLogger; }
    QImage icon() const;

    static QString icon_path() { return QStringLiteral("vjoyctrl/icons/vjoy_client.svg"); }

private:
    void on_message_received(const QString& text);
    void handle_init(const ControlMessage& msg);
    void on_fixed_step(double delta);
    void perform_send();
    void resolve_server_address();
    // The status panel after a change of the connection or of the controllers.
    void show_status();
    void show_controllers();

    tuvi::TaskHandle mTask;
    QString mServerAddress;
    int mServerTcpPort = -1;
    int mServerUdpPort = -1;
    QString mServerHostname;
    int mClientId = -1;
    double mSendUpdateCountdown = SEND_UPDATE_INTERVAL;
    bool mSendPending = false;
    bool mSending = false; // periodic sending started by "init"

    QHostAddress mServerUdpAddress;
    int mLookupId = -1;
    bool mSendFailing = false;
    bool mConnectedOnce = false; // the current attempt reached the server
    QString mConnectFailure;     // why the current attempt could not start

    QObject* mIcon = nullptr;
    QObject* mCanvas = nullptr;
    VjoyClientGui* mGui = nullptr;
    QObject* mControllers = nullptr;
    Connection* mConnection = nullptr;
    UpdatePacket* mUpdatePacket = nullptr;
    QUdpSocket* mUdp = nullptr;
    QPointer<QObject> mLogger;
};

} // namespace vjoyctrl
