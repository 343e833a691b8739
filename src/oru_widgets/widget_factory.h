#pragma once

#include "tuvi/lib/widget_factory_task.h"

#include <QObject>

namespace oru_widgets {

// A factory of one widget scene: publishes its task once and removes it when
// it goes.
class WidgetFactory : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // A second call does nothing.
    void initialize(const QString& product_name, const QString& product_id,
                    const QString& scene_path);
    // A new instance of the scene, or null when it cannot be instanced.
    QObject* create_widget() const;
    int task_id() const { return mTask.id(); }
    QString scene_path() const { return mScenePath; }

  private:
    QString mScenePath;
    bool mInitialized = false;
    tuvi::WidgetFactoryTask mTask;
};

} // namespace oru_widgets
