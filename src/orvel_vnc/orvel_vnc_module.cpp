#include "orvel_vnc_module.h"

#include "connection.h"
#include "connection_io_ports.h"
#include "fb_viewer.h"
#include "orvel_vnc.h"
#include "platform/end.h"
#include "platform/icons.h"
#include "rfb_client_gui.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/task.h"
#include "tuvi/tuvi.h"
#include "vnc_settings.h"

namespace orvel_vnc {

OrvelVncModule::OrvelVncModule() {
    setObjectName(QStringLiteral("orvel_vnc_module"));
    mConnection = new Connection(this);
    mIoPorts = new ConnectionIoPorts(mConnection);
    mGui = new RfbClientGui;
    mCanvas = new tuvi::Canvas(this);
    mCanvas->setObjectName(QStringLiteral("canvas"));
    mGui->resize(mGui->sizeHint().expandedTo(QSize(480, 320)));
    mCanvas->set_content(mGui);
}

OrvelVncModule::~OrvelVncModule() {
    // The task goes before its canvas; the ports before the connection.
    mTask.reset();
}

QImage OrvelVncModule::icon() {
    return platform::load_icon(ICON_PATH);
}

QImage OrvelVncModule::spinner_icon() {
    return platform::load_icon(SPINNER_ICON_PATH);
}

void OrvelVncModule::ready() {
    connect(mConnection, &Connection::connection_state_changed, this,
            &OrvelVncModule::on_state_changed);
    mGui->initialize(mConnection);
    connect(mGui, &RfbClientGui::connect_requested, this, &OrvelVncModule::connect_to_server);
    connect(mGui, &RfbClientGui::close_requested, this, &OrvelVncModule::kill);
    connect(mGui, &RfbClientGui::fullscreen_requested, this, &OrvelVncModule::set_fullscreen);
    connect(mGui, &RfbClientGui::encoding_prefs_chosen, this, &OrvelVncModule::set_encoding_prefs);
    connect(mGui, &RfbClientGui::touch_mode_chosen, this, &OrvelVncModule::set_touch_mode);
    connect(mGui, &RfbClientGui::view_only_chosen, this, &OrvelVncModule::set_view_only);
    mTask.set_name(QStringLiteral("Orvel VNC"));
    mTask.set_icon(icon());
    mTask.set_canvas(mCanvas);
    tuvi::TaskOps ops;
    ops.kill = platform::FuncRef::make([self = QPointer<OrvelVncModule>(this)] {
        if (self)
            self->kill();
    });
    mTask.set_ops(ops);
    // While the viewer has the keyboard, Escape is a key of the remote desktop.
    mTask.set_takes_escape(platform::FuncRef::make([self = QPointer<OrvelVncModule>(this)] {
        return self && !self->ended() && self->mGui->fb_viewer()->has_keyboard();
    }));
    mTask.add();
}

void OrvelVncModule::ending() {
    // Whatever the connection still announces before it is freed reaches nobody,
    // and the GUI drives it no more.
    mConnection->blockSignals(true);
    mGui->release();
    mIoPorts->remove_ports();
    mTask.reset();
}

void OrvelVncModule::connect_to_server(const QString& address, int port) {
    if (ended())
        return;
    tuvi::log_notice(this, QStringLiteral("Opening connection to %1:%2").arg(address).arg(port));
    mAddress = address;
    mPort = port;
    mTask.set_name(QStringLiteral("VNC ") + address); // two viewers told apart in the task bar
    QString problem;
    const VncSettingsFile settings(VncSettingsFile::default_path());
    const QString key = VncSettingsFile::host_key(address, port);
    const EncodingPrefs prefs = settings.load(key, &problem);
    if (!problem.isEmpty())
        tuvi::log_error(this, problem);
    mConnection->set_encoding_prefs(prefs);
    mGui->set_touch_mode(settings.load_touch_mode(key));
    mConnection->set_view_only(settings.load_view_only(key));
    mConnection->connect_to_server(address, port);
}

void OrvelVncModule::set_encoding_prefs(const EncodingPrefs& prefs) {
    if (ended())
        return;
    mConnection->set_encoding_prefs(prefs);
    if (mAddress.isEmpty())
        return;
    QString error, problem;
    if (!VncSettingsFile(VncSettingsFile::default_path())
             .save(VncSettingsFile::host_key(mAddress, mPort), prefs, &error, &problem))
        tuvi::log_error(this, QStringLiteral("Cannot save the VNC options: ") + error);
    if (!problem.isEmpty())
        tuvi::log_error(this, problem);
}

void OrvelVncModule::set_touch_mode(TouchMode mode) {
    if (ended() || mAddress.isEmpty())
        return;
    QString error, problem;
    if (!VncSettingsFile(VncSettingsFile::default_path())
             .save_touch_mode(VncSettingsFile::host_key(mAddress, mPort), mode, &error, &problem))
        tuvi::log_error(this, QStringLiteral("Cannot save the VNC options: ") + error);
    if (!problem.isEmpty())
        tuvi::log_error(this, problem);
}

void OrvelVncModule::set_view_only(bool on) {
    if (ended())
        return;
    mConnection->set_view_only(on);
    if (mAddress.isEmpty())
        return;
    QString error, problem;
    if (!VncSettingsFile(VncSettingsFile::default_path())
             .save_view_only(VncSettingsFile::host_key(mAddress, mPort), on, &error, &problem))
        tuvi::log_error(this, QStringLiteral("Cannot save the VNC options: ") + error);
    if (!problem.isEmpty())
        tuvi::log_error(this, problem);
}

void OrvelVncModule::kill() {
    // Freed at the end of the frame: kill may run inside a connection signal.
    platform::end(this);
}

void OrvelVncModule::set_fullscreen(bool on) {
    if (ended())
        return;
    mTask.set_fullscreen(on);
    mGui->set_fullscreen(on);
}

void OrvelVncModule::on_state_changed(int state) {
    if (ended())
        return;
    switch (state) {
    case Connection::CS_CONNECTING:
        set_spinning(true);
        break;
    case Connection::CS_ERROR:
    case Connection::CS_READY_TO_CONNECT:
    case Connection::CS_RECEIVE_SERVER_MESSAGES:
        set_spinning(false);
        break;
    default:
        break;
    }
}

void OrvelVncModule::set_spinning(bool on) {
    // The state comes back after every update: the task changes only when the
    // icon does.
    if (on == mSpinning && mTask.icon_spin_speed() == (on ? ICON_SPIN_SPEED : 0.0))
        return;
    mSpinning = on;
    mTask.set_icon(on ? spinner_icon() : icon());
    mTask.set_icon_spin_speed(on ? ICON_SPIN_SPEED : 0.0);
}

} // namespace orvel_vnc
