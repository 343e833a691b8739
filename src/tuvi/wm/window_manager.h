#pragma once

#include "platform/node.h"
#include "tuvi/lib/input_dispatch.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

namespace tuvi {

class CanvasWindow;
class Task;
class TaskBar;
class Tuvi;

// The window manager "wm": the desktop with one window showing the active task's
// canvas, the task bar, and the overlay that carries dangling controls. Its
// widgets live in view() (hosted by the root view).
class WindowManager : public QObject, public platform::Node, public CanvasInputReceiver {
    Q_OBJECT
public:
    explicit WindowManager(QObject* parent = nullptr);
    ~WindowManager() override;

    void ready() override;

    QWidget* view() const { return mView; }
    QWidget* desktop() const { return mDesktop; }
    CanvasWindow* window() const { return mWindow; }
    TaskBar* taskbar() const { return mTaskBar; }
    QWidget* dangling_layer() const { return mDangling; }
    int active_task_id() const { return mActiveTaskId; }

    void show_task(int task_id);
    // The control is destroyed when that touch is not down.
    void pick_up_control(QWidget* control, int index);
    QWidget* get_dangling_control(int index) const;

    // The platform's back key or close request.
    void back_request();
    // Ends the application (QCoreApplication::quit unless replaced).
    std::function<void()> quit;

    void _canvas_input(const platform::InputEvent& event) override;

signals:
    void resized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layout_view();
    void on_task_added(Task* task);
    void on_task_changed(Task* task);
    void on_task_removed(Task* task);
    void on_ops_pressed();
    void drop_control(int index);
    void update_ops_spin();
    Tuvi* core() const;

    QWidget* mView;
    QWidget* mDesktop;
    CanvasWindow* mWindow;
    TaskBar* mTaskBar;
    QWidget* mOverlay;
    QWidget* mDangling;
    int mActiveTaskId = -1;
    bool mTaskBarHidden = false;
    QMap<int, QPointer<QWidget>> mDanglingControls;
    bool mInputJoined = false;
};

// Installs the root canvas on the application's view and hosts the window
// manager's view in it (the core's root canvas installer).
void install_root_canvas(Tuvi* core, QWidget* view);

// Registers the window manager scene and the root canvas installer.
void register_wm_scenes();

} // namespace tuvi
