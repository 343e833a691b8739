#pragma once

#include "platform/node.h"
#include "tuvi/task_handle.h"

#include <QImage>
#include <QObject>
#include <functional>

namespace tuvi {
class Canvas;
}

namespace widget_panels {

class WidgetPanelGui;
struct HostKind;

// What a host task is: how its object is named, its icon, its port prefix,
// and the screen's host kind.
struct HostTaskKind {
    QString object_prefix;
    QString object_suffix;
    QString icon;
    // The port prefix from the host's id and label (without the final "/").
    std::function<QString(const QString& id, const QString& label)> prefix;
    std::function<HostKind()> host;
};
// Widget panels.
HostTaskKind panel_task_kind();

// One listed panel: its task (nested under the main task) showing the panel
// screen. The task may be closed (from the task bar or by toggle) and shown
// again; the object lives while the panel is listed.
class WidgetPanelTask : public QObject, public platform::Node {
    Q_OBJECT
  public:
    WidgetPanelTask();
    explicit WidgetPanelTask(const HostTaskKind& kind);
    ~WidgetPanelTask() override;

    // Names the object, shows the task (unless the panel is disabled), gives the
    // panel its prefix and loads it. The prefix is the one the host was given when
    // it was made (kept in the list), or when none, the kind's prefix of id and label.
    void initialize(const QString& id, const QString& label, int parent_task_id, bool shown = true,
                    const QString& prefix = QString());
    void ending() override;

    void show_task();
    void close_task();
    bool task_shown() const { return mTask.is_added(); }
    void set_label(const QString& label);

    QString id() const { return mId; }
    QString label() const { return mTask.name(); }
    int task_id() const { return mTask.id(); }
    QString ports_prefix() const { return mPrefix; }
    tuvi::Canvas* canvas() const { return mCanvas; }
    WidgetPanelGui* gui() const { return mGui; }

    // "tuvi/" + the label in lower case with blanks as "_" (and path separators
    // as "_", so a label names one node).
    static QString prefix_for(const QString& label);
    // A prefix kept in a list file: "tuvi/" and one non-empty segment.
    static bool valid_prefix(const QString& prefix);

  private:
    HostTaskKind mKind;
    QString mId;
    QString mPrefix;
    int mParentTaskId = -1;
    QImage mIcon;
    tuvi::Canvas* mCanvas;
    WidgetPanelGui* mGui;
    tuvi::TaskHandle mTask;
};

} // namespace widget_panels
