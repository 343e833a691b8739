#pragma once

#include "platform/end.h"
#include "platform/node.h"
#include "rfb_encodings.h"
#include "tuvi/task_handle.h"
#include "vnc_settings.h"

#include <QImage>
#include <QObject>
#include <QString>

namespace tuvi {
class Canvas;
}

namespace orvel_vnc {

class Connection;
class ConnectionIoPorts;
class RfbClientGui;

// The VNC module: one connection, its I/O ports, and a task "Orvel VNC" whose
// canvas holds the RFB client GUI. The task's icon spins from a connect until
// the connection runs or fails.
class OrvelVncModule : public QObject, public platform::Node {
    Q_OBJECT
  public:
    static constexpr double ICON_SPIN_SPEED = 5.0;

    OrvelVncModule();
    ~OrvelVncModule() override;

    // Adds the task and hands module and connection to the GUI.
    void ready() override;
    // From here on the module does nothing: its task and ports go now, the
    // connection's signals reach nobody.
    void ending() override;

    // Connects with the encoding preferences saved for this host:port.
    void connect_to_server(const QString& address, int port);
    // Sets the connection's encoding preferences (the server is told at once)
    // and saves them for the host:port last connected to.
    void set_encoding_prefs(const EncodingPrefs& prefs);
    // Sets the viewer's touch mode and saves it for the host:port last connected to.
    void set_touch_mode(TouchMode mode);
    // The connection's view-only, saved likewise.
    void set_view_only(bool on);
    // Ends the module (freed at the end of the frame), and with it the task.
    void kill();

    // The fullscreen variant of the main dialog, and the task's "fullscreen".
    void set_fullscreen(bool on);
    bool fullscreen() const { return mTask.fullscreen(); }

    int task_id() const { return mTask.id(); }
    const tuvi::TaskHandle& task() const { return mTask; }
    QString address() const { return mAddress; }
    int port() const { return mPort; }
    Connection* connection() const { return mConnection; }
    ConnectionIoPorts* io_ports() const { return mIoPorts; }
    RfbClientGui* gui() const { return mGui; }
    tuvi::Canvas* canvas() const { return mCanvas; }
    bool ended() const { return platform::is_ended(this); }

    static QImage icon();
    static QImage spinner_icon();

  private:
    void on_state_changed(int state);
    void set_spinning(bool on);

    tuvi::TaskHandle mTask;
    QString mAddress;
    int mPort = -1;
    bool mSpinning = false;
    tuvi::Canvas* mCanvas = nullptr;
    RfbClientGui* mGui = nullptr;
    Connection* mConnection = nullptr;
    ConnectionIoPorts* mIoPorts = nullptr;
};

} // namespace orvel_vnc
