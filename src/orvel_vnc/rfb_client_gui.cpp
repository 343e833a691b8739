#include "rfb_client_gui.h"

#include "connection.h"
#include "connection_state_dialog.h"
#include "fb_viewer.h"
#include "main_dialog.h"
#include "open_connection_dialog.h"
#include "options_dialog.h"

#include <QVBoxLayout>

namespace orvel_vnc {

RfbClientGui::RfbClientGui(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("rfb_client_gui"));
    mOpenDialog = new OpenConnectionDialog(this);
    mStateDialog = new ConnectionStateDialog(this);
    mMainDialog = new MainDialog(MainDialog::Variant::Main, this);
    mFullscreenDialog = new MainDialog(MainDialog::Variant::Fullscreen, this);
    mOptionsDialog = new OptionsDialog(this);
    mViewer = new FbViewer;
    mMainDialog->take_viewer(mViewer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* d : std::initializer_list<QWidget*>{mOpenDialog, mStateDialog, mMainDialog,
                                                      mFullscreenDialog, mOptionsDialog})
        layout->addWidget(d);
    show_dialog(mOpenDialog->objectName());

    connect(mOpenDialog, &OpenConnectionDialog::connect_requested, this,
            &RfbClientGui::connect_requested);
    connect(mOpenDialog, &OpenConnectionDialog::close_requested, this,
            &RfbClientGui::close_requested);
    connect(mOpenDialog, &OpenConnectionDialog::change_cancelled, this,
            [this] { show_dialog(mStateDialog->objectName()); });
    connect(mStateDialog, &ConnectionStateDialog::change_server_pressed, this, [this] {
        if (!mConnection)
            return;
        mOpenDialog->change_server(mConnection->get_remote_address(),
                                   mConnection->get_remote_port());
        show_dialog(mOpenDialog->objectName());
    });
    for (MainDialog* d : {mMainDialog, mFullscreenDialog}) {
        connect(d, &MainDialog::options_pressed, this,
                [this] { show_dialog(mOptionsDialog->objectName()); });
        connect(d, &MainDialog::fullscreen_requested, this, &RfbClientGui::fullscreen_requested);
    }
    connect(mOptionsDialog, &OptionsDialog::back_requested, this, &RfbClientGui::show_viewer);
    connect(mOptionsDialog, &OptionsDialog::encoding_prefs_chosen, this,
            &RfbClientGui::encoding_prefs_chosen);
    connect(mOptionsDialog, &OptionsDialog::view_only_chosen, this,
            &RfbClientGui::view_only_chosen);
    connect(mOptionsDialog, &OptionsDialog::touch_mode_chosen, this, [this](TouchMode mode) {
        set_touch_mode(mode);
        emit touch_mode_chosen(mode);
    });
}

void RfbClientGui::set_touch_mode(TouchMode mode) {
    mViewer->set_touch_mode(mode);
    mOptionsDialog->show_touch_mode(mode);
}

void RfbClientGui::initialize(Connection* connection) {
    mConnection = connection;
    connect(connection, &Connection::connection_state_changed, this,
            &RfbClientGui::on_state_changed);
    mStateDialog->initialize(connection);
    mMainDialog->initialize(connection);
    mFullscreenDialog->initialize(connection);
    mOptionsDialog->initialize(connection);
    mViewer->initialize(connection);
}

void RfbClientGui::release() {
    if (mConnection)
        mConnection->disconnect(this);
    mConnection = nullptr;
    mStateDialog->initialize(nullptr);
    mMainDialog->initialize(nullptr);
    mFullscreenDialog->initialize(nullptr);
    mOptionsDialog->initialize(nullptr);
}

void RfbClientGui::show_dialog(const QString& name) {
    if (name == mMainDialog->objectName())
        mMainDialog->take_viewer(mViewer);
    else if (name == mFullscreenDialog->objectName())
        mFullscreenDialog->take_viewer(mViewer);
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child))
            w->setVisible(w->objectName() == name);
}

QString RfbClientGui::current_dialog() const {
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isHidden())
            return w->objectName();
    return {};
}

void RfbClientGui::show_viewer() {
    show_dialog(mFullscreen ? mFullscreenDialog->objectName() : mMainDialog->objectName());
}

void RfbClientGui::set_fullscreen(bool on) {
    mFullscreen = on;
    const QString current = current_dialog();
    if (current == mMainDialog->objectName() || current == mFullscreenDialog->objectName())
        show_viewer();
}

void RfbClientGui::on_state_changed(int state) {
    if (!mConnection)
        return;
    switch (state) {
    case Connection::CS_ERROR:
    case Connection::CS_CONNECTING:
        show_dialog(mStateDialog->objectName());
        break;
    case Connection::CS_RECEIVE_SERVER_MESSAGES:
        // Entered again after every update: the options dialog stays up meanwhile.
        if (current_dialog() != mOptionsDialog->objectName())
            show_viewer();
        break;
    default:
        break;
    }
}

} // namespace orvel_vnc
