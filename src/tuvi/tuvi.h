#pragma once

#include "data_router/port_handle.h"
#include "log.h"
#include "platform/end.h"
#include "platform/func_ref.h"
#include "task.h"
#include "task_handle.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace tuvi {

// What the core asks of its window manager ("wm") when the wm offers it.
class CoreGui {
public:
    virtual ~CoreGui() = default;
    // Installs the root canvas on the application's view and shows the wm in it.
    virtual void install_root_canvas(QWidget* view) = 0;
    // The view (canvas or root view) that holds obj, or null.
    virtual QObject* view_of(QObject* obj) const = 0;
    // Dangling controls carried by a finger (drag-and-drop between widgets). A wm
    // without them ends the control and holds none.
    virtual void pick_up_control(QWidget* control, int /*index*/) { platform::end(control); }
    virtual QWidget* get_dangling_control(int /*index*/) const { return nullptr; }
    // Shows the task in front (a wm that shows no tasks ignores it).
    virtual void show_task(int /*task_id*/) {}
};

// The core object: modules, services, tasks, URL handlers, log entries,
// listening ports and the temporary directory.
class Tuvi : public QObject {
    Q_OBJECT
public:
    static constexpr int PORT_TYPE_TCP = 0;
    static constexpr int PORT_TYPE_UDP = 1;
    static constexpr int LAST_LISTEN_PORT = 49151;

    // Needs the data router; reads the resource tree (platform::ResourceTree) and
    // the user data directory (platform::user_data_dir) as they are set now.
    explicit Tuvi(QObject* parent = nullptr);
    ~Tuvi() override;

    static Tuvi* instance();

    // Readies the children, installs the root canvas on `view` (when the wm is a
    // CoreGui) and adds the start-up services.
    void start(QWidget* view = nullptr);

    QObject* gui() const { return mWm; }
    QWidget* root_view() const { return mRootView; }
    QObject* modules_node() const { return mModules; }
    QObject* services_node() const { return mServices; }
    QObject* tasks_node() const { return mTasks; }

    // Modules. A null result is the "false" answer.
    QObject* spawn_module(const QString& name, const QString& instance_name = {});
    QVariantMap get_module_info() const { return mModuleInfo; }
    QMap<QString, QObject*> get_modules() const;

    bool add_service(QObject* service);
    QObject* get_service(const QString& name) const;

    int add_task(const QVariantMap& properties, int parent_task_id = -1);
    bool change_task(int task_id, const QVariantMap& properties);
    bool remove_task(int task_id);
    // A shallow copy of the properties, or a null QVariant for an unknown id. The
    // canvas in it is null once the canvas is gone.
    QVariant get_task_properties(int task_id) const;
    Task* get_task(int task_id) const { return mTaskMap.value(task_id); }
    const QMap<int, Task*>& get_task_list() const { return mTaskMap; }

    bool register_url_handler(const platform::FuncRef& open_func, const QString& scheme,
                              const QString& desc, const QImage& icon);
    bool unregister_url_handler(const platform::FuncRef& open_func);
    const QList<QVariantMap>& get_url_handlers() const { return mUrlHandlers; }
    bool open(const QString& url);

    void log_debug(QObject* source, const QVariant& content);
    void log_notice(QObject* source, const QVariant& content);
    void log_error(QObject* source, const QVariant& content);

    // try_listen(port) answers 0 on success. Gives the port, -1 (bad kind) or -2.
    int listen(const std::function<int(int)>& try_listen, int kind);

    QString get_tmp_dir() const { return mTmpDir; }

    void enable_canvas_input(QObject* obj);
    void disable_canvas_input(QObject* obj);
    // "_canvas_input" followed by the instance id of the view that holds obj.
    QString canvas_input_group(QObject* obj) const;

    // Tells every module that the application is about to end, so each saves
    // what it holds (about_to_quit); the caller then ends the event loop.
    void prepare_quit() { emit about_to_quit(); }

signals:
    void about_to_quit();
    void module_added(QObject* module);
    void url_handler_added(const QVariantMap& record);
    void url_handler_removed(const QVariantMap& record);
    void task_added(tuvi::Task* task);
    void task_changed(tuvi::Task* task);
    void task_removed(tuvi::Task* task);
    void task_list_changed();
    void new_log_entry3(QObject* source, const QString& level, const QVariant& content);

private:
    void discover_modules();
    void register_node_icons();
    void add_startup_service(const QString& scene, const QString& failure);
    void forget_task_ids(QObject* task);

    QObject* mWm = nullptr;
    QObject* mModules = nullptr;
    QObject* mServices = nullptr;
    QObject* mTasks = nullptr;
    QPointer<QWidget> mRootView;

    int mNextPort[2] = {22000, 22000};
    QVariantMap mModuleInfo;
    int mNextModuleId = 1;
    int mNextTaskId = 1;
    QList<QVariantMap> mUrlHandlers;
    QMap<int, Task*> mTaskMap;
    QSet<int> mRemovingTasks; // announced as removed, still in the map
    QString mTmpDir;
    data_router::PortHandle mOpenUrlPort;
    bool mStarted = false;
};

// Shorthand for the core of this process.
inline Tuvi* core() { return Tuvi::instance(); }

// Scene paths of the core's own objects and of the services it adds at start-up.
namespace scenes {
inline const QString WM = QStringLiteral("tuvi/wm/wm");
inline const QString HOST_INFO_SERVICE = QStringLiteral("tuvi/services/host_info_service");
inline const QString URL_HANDLER_SERVICE = QStringLiteral("tuvi/url_handler_service");
inline const QString NETWORK_SCANNER_SERVICE =
    QStringLiteral("network_scanners/network_scanner_service");
inline const QString WIDGETS_SERVICE = QStringLiteral("tuvi/services/widgets_service");
} // namespace scenes

// Registers the core's own scenes (the URL handler service, the start-up object).
void register_scenes();

} // namespace tuvi
