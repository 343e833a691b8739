#pragma once

#include "platform/func_ref.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace tuvi {

class Tuvi;

// A widget factory task of the core, removed when the handle goes or is reset.
class WidgetFactoryTask {
  public:
    // Makes a new widget that is not yet in the tree, or null.
    using Create = std::function<QObject*()>;

    WidgetFactoryTask() = default;
    ~WidgetFactoryTask();
    WidgetFactoryTask(const WidgetFactoryTask&) = delete;
    WidgetFactoryTask& operator=(const WidgetFactoryTask&) = delete;

    // False when there is no core or the task is published already.
    // New widgets are named from display_name when given, else from product_name.
    bool publish(const QString& product_name, const QString& product_id, Create create,
                 const QString& display_name = {});
    void reset();
    int id() const { return mId; }
    bool is_published() const;

  private:
    QPointer<Tuvi> mCore;
    int mId = -1;
};

} // namespace tuvi
