#pragma once

#include "platform/node.h"
#include "tuvi/task_handle.h"

#include <QImage>
#include <QObject>

namespace tuvi {
class Canvas;
}

namespace remote_connector {

class MainGui;

// The remote connector module: the task "Remote Connector" whose canvas holds
// the main GUI (canvas/connector_gui). It lives for the whole run.
class RemoteConnectorModule : public QObject, public platform::Node {
    Q_OBJECT
  public:
    RemoteConnectorModule();
    ~RemoteConnectorModule() override;

    // Readies the GUI (which starts a scan after this frame) and adds the task.
    void ready() override;
    void ending() override;

    int task_id() const { return mTask.id(); }
    const tuvi::TaskHandle& task() const { return mTask; }
    tuvi::Canvas* canvas() const { return mCanvas; }
    MainGui* gui() const { return mGui; }
    QImage icon() const { return mIcon; }

  private:
    tuvi::TaskHandle mTask;
    QImage mIcon;
    tuvi::Canvas* mCanvas;
    MainGui* mGui;
};

} // namespace remote_connector
