#pragma once

#include "rfb_encodings.h"
#include "vnc_settings.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace orvel_vnc {

class Connection;
class ConnectionStateDialog;
class FbViewer;
class MainDialog;
class OpenConnectionDialog;
class OptionsDialog;

// The VNC task's panel: shows one dialog at a time and follows the connection
// (the state dialog from the connect through the handshake and on errors, the
// main dialog, or its fullscreen variant, once the connection runs). What the
// dialogs ask of the task comes out as its signals.
class RfbClientGui : public QWidget {
    Q_OBJECT
  public:
    explicit RfbClientGui(QWidget* parent = nullptr);

    void initialize(Connection* connection);
    // From here on the GUI follows and drives no connection (its task ends).
    void release();

    // Shows the child dialog of that name and hides every other one.
    void show_dialog(const QString& name);
    QString current_dialog() const;
    // The main dialog, or the fullscreen one while fullscreen is on.
    void show_viewer();
    void set_fullscreen(bool on);
    bool fullscreen() const { return mFullscreen; }

    OpenConnectionDialog* open_connection_dialog() const { return mOpenDialog; }
    ConnectionStateDialog* connection_state_dialog() const { return mStateDialog; }
    MainDialog* main_dialog() const { return mMainDialog; }
    MainDialog* fullscreen_dialog() const { return mFullscreenDialog; }
    OptionsDialog* options_dialog() const { return mOptionsDialog; }
    FbViewer* fb_viewer() const { return mViewer; }
    // The viewer's touch mode, and the options dialog showing it.
    void set_touch_mode(TouchMode mode);

  signals:
    void connect_requested(const QString& address, int port);
    void close_requested();
    void fullscreen_requested(bool on);
    void encoding_prefs_chosen(const orvel_vnc::EncodingPrefs& prefs);
    void touch_mode_chosen(orvel_vnc::TouchMode mode);
    void view_only_chosen(bool on);

  private:
    void on_state_changed(int state);

    QPointer<Connection> mConnection;
    OpenConnectionDialog* mOpenDialog;
    ConnectionStateDialog* mStateDialog;
    MainDialog* mMainDialog;
    MainDialog* mFullscreenDialog;
    OptionsDialog* mOptionsDialog;
    FbViewer* mViewer;
    bool mFullscreen = false;
};

} // namespace orvel_vnc
