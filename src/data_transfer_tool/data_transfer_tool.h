#pragma once

#include "platform/node.h"
#include "tuvi/task_handle.h"

#include <QObject>

class QLabel;

namespace tuvi {
class Canvas;
}

namespace data_transfer_tool {

// The module "data_transfer_tool": a task "Data Transfer Tool" with a plain
// screen. Nothing spawns it at start-up.
class DataTransferTool : public QObject, public platform::Node {
    Q_OBJECT
  public:
    DataTransferTool();
    ~DataTransferTool() override;
    void ready() override;
    void ending() override;
    int task_id() const { return mTask.id(); }
    tuvi::Canvas* canvas() const { return mCanvas; }

  private:
    QLabel* mIcon;
    tuvi::Canvas* mCanvas;
    tuvi::TaskHandle mTask;
};

void register_scenes();

} // namespace data_transfer_tool
