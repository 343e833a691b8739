#pragma once

#include "platform/node.h"
#include "tuvi/lib/input_dispatch.h"
#include "tuvi/tuvi.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

namespace tuvi {

class CanvasWindow;
class RootCanvas;
class TaskBar;

// The window manager "wm": the desktop with one window showing the active task's
// canvas, the task bar, and the overlay that carries dangling controls. Its
// widgets live in view() (hosted by the root view).
class WindowManager : public QObject,
                      public platform::Node,
                      public CanvasInputReceiver,
                      public CoreGui {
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

    void show_task(int task_id) override;
    // The control is destroyed when that touch is not down.
    void pick_up_control(QWidget* control, int index) override;
    QWidget* get_dangling_control(int index) const override;

    // The platform's back key: shows the task bar and asks the active task to go
    // back; it never ends the application.
    void back_request();
    // The window's close request or Ctrl+Q: every module saves, then quit().
    void quit_request();
    // Ends the application (QCoreApplication::quit unless replaced).
    std::function<void()> quit;
    // True while the active task takes Escape as a key of its own.
    bool active_task_takes_escape() const;

    void _canvas_input(const platform::InputEvent& event) override;

    // CoreGui: installs the root canvas on the application's view and hosts the
    // window manager's view in it.
    void install_root_canvas(QWidget* view) override;
    QObject* view_of(QObject* obj) const override;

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
    void update_ops_button();
    Task* active_task() const;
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
    // The root canvas this wm installed (it belongs to the application's view).
    QPointer<RootCanvas> mRoot;
    bool mInputJoined = false;
};

// Registers the window manager scene.
void register_wm_scenes();

} // namespace tuvi
