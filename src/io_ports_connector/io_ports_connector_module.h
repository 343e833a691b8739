#pragma once

#include "platform/node.h"
#include "tuvi/task_handle.h"

#include <QImage>
#include <QObject>

namespace tuvi {
class Canvas;
}

namespace io_ports_connector {

class IoPortsConnectorGui;

// The start-up module with the task "I/O Ports Connector": its canvas holds the
// connection list (IoPortsConnectorGui).
class IoPortsConnectorModule : public QObject, public platform::Node {
    Q_OBJECT
  public:
    IoPortsConnectorModule();
    ~IoPortsConnectorModule() override;

    void ready() override;
    void ending() override;

    int task_id() const { return mTask.id(); }
    tuvi::Canvas* canvas() const { return mCanvas; }
    IoPortsConnectorGui* gui() const { return mGui; }
    QImage icon() const;

  private:
    tuvi::TaskHandle mTask;
    QObject* mIcon;
    tuvi::Canvas* mCanvas;
    IoPortsConnectorGui* mGui;
};

} // namespace io_ports_connector
