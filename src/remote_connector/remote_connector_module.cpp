#include "remote_connector_module.h"

#include "main_gui.h"
#include "platform/icons.h"
#include "remote_connector.h"
#include "tuvi/lib/canvas.h"

namespace remote_connector {

RemoteConnectorModule::RemoteConnectorModule() {
    setObjectName(QStringLiteral("remote_connector_module"));
    mIcon = platform::load_icon(ICON_PATH);
    // The "icon" child holds the task's image.
    auto* icon = new QObject(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setProperty("image", mIcon);
    mCanvas = new tuvi::Canvas(this);
    mCanvas->setObjectName(QStringLiteral("canvas"));
    mGui = new MainGui;
    mGui->resize(480, 640);
    mCanvas->set_min_size({240, 320});
    mCanvas->set_content(mGui);
}

RemoteConnectorModule::~RemoteConnectorModule() {
    mTask.reset();
}

void RemoteConnectorModule::ready() {
    platform::make_ready(mGui);
    mTask.set_name(QStringLiteral("Remote Connector"));
    mTask.set_icon(mIcon);
    mTask.set_canvas(mCanvas);
    mTask.add();
}

void RemoteConnectorModule::ending() {
    mTask.reset();
}

} // namespace remote_connector
