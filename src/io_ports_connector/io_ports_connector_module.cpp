#include "io_ports_connector_module.h"

#include "io_ports_connector_gui.h"
#include "platform/icons.h"
#include "platform/meta.h"
#include "tuvi/lib/canvas.h"

namespace io_ports_connector {

IoPortsConnectorModule::IoPortsConnectorModule() {
    setObjectName(QStringLiteral("io_ports_connector"));
    mIcon = new QObject(this);
    mIcon->setObjectName(QStringLiteral("icon"));
    platform::set_meta(mIcon, QStringLiteral("image"),
                       platform::load_icon(QStringLiteral("io_ports_connector/icon.svg"), 48));
    mCanvas = new tuvi::Canvas(this);
    mCanvas->setObjectName(QStringLiteral("canvas"));
    mGui = new IoPortsConnectorGui;
    mGui->resize(640, 480);
    mCanvas->set_min_size(QSize(320, 320));
    mCanvas->set_content(mGui);
}

// The task goes with mTask, before the canvas.
IoPortsConnectorModule::~IoPortsConnectorModule() = default;

QImage IoPortsConnectorModule::icon() const {
    return platform::get_meta(mIcon, QStringLiteral("image")).value<QImage>();
}

void IoPortsConnectorModule::ready() {
    if (mTask.is_added())
        return;
    // The GUI lives in the canvas's scene, outside this module's children.
    platform::make_ready(mGui);
    mTask.set_name(QStringLiteral("I/O Ports Connector"));
    mTask.set_icon(icon());
    mTask.set_canvas(mCanvas);
    mTask.add();
}

void IoPortsConnectorModule::ending() {
    mGui->ending();
    mTask.reset();
}

} // namespace io_ports_connector
