#pragma once

#include "platform/node.h"
#include "tuvi/lib/widget_factory_task.h"

#include <QObject>

namespace oru_widgets {

// The module "oru_widgets": one factory per widget description file (".info"
// with a [widget] section) below its folder, and the data transfer button's
// factory.
class OruWidgetsModule : public QObject, public platform::Node {
    Q_OBJECT
  public:
    static inline const QString FOLDER = QStringLiteral("oru_widgets/");
    static inline const QString ID_PREFIX = QStringLiteral("oru_widgets.");

    OruWidgetsModule();
    void ready() override;

  private:
    bool mStarted = false;
};

// Publishes "Data Transfer Button" when it becomes ready, and keeps the task.
class DataTransferButtonFactory : public QObject, public platform::Node {
    Q_OBJECT
  public:
    static inline const QString PRODUCT_ID = QStringLiteral("kem_widgets.data_transfer_button");
    DataTransferButtonFactory();
    void ready() override;
    int task_id() const { return mTask.id(); }

  private:
    tuvi::WidgetFactoryTask mTask;
};

} // namespace oru_widgets
