#include "tuvi.h"

#include "info_files.h"

#include "data_router/data_router.h"
#include "platform/end.h"
#include "platform/engine.h"
#include "platform/groups.h"
#include "platform/icons.h"
#include "platform/info_file.h"
#include "platform/meta.h"
#include "platform/node.h"
#include "platform/paths.h"
#include "platform/resource_tree.h"
#include "platform/scene_registry.h"
#include "platform/system_info.h"
#include "rlib/rlib.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

namespace tuvi {

namespace {
Tuvi* gCore = nullptr;
QObject* plain_child(QObject* parent, const QString& name) {
    auto* obj = new QObject(parent);
    obj->setObjectName(name);
    return obj;
}
} // namespace

Tuvi::Tuvi(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("tuvi"));
    gCore = this;
    if (auto* engine = platform::Engine::instance())
        engine->set_target_fps(30);

    // The temporary folders of ended runs go; this run's goes when the core does.
    const QString tmp = platform::user_data_dir() + QStringLiteral("tmp/");
    platform::remove_dirs_of_ended_processes(tmp, QStringLiteral("tuvi"));
    mTmpDir = tmp +
              rlib::join_array({QStringLiteral("tuvi"), QCoreApplication::applicationPid(),
                                QDateTime::currentSecsSinceEpoch()},
                               QStringLiteral("-")) +
              QLatin1Char('/');
    discover_modules();
    register_node_icons();

    QObject* wm = platform::SceneRegistry::instance(scenes::WM);
    if (!wm)
        wm = new QObject;
    wm->setObjectName(QStringLiteral("wm"));
    wm->setParent(this);
    mWm = wm;
    mModules = plain_child(this, QStringLiteral("modules"));
    mServices = plain_child(this, QStringLiteral("services"));
    mTasks = plain_child(this, QStringLiteral("tasks"));
    if (QObject* host_info = platform::SceneRegistry::instance(scenes::HOST_INFO_SERVICE))
        host_info->setParent(mServices);
}

Tuvi::~Tuvi() {
    // Modules, services and tasks leave while the core and the router still exist.
    delete mModules;
    delete mServices;
    delete mTasks;
    mTaskMap.clear();
    mOpenUrlPort.reset();
    if (!mTmpDir.isEmpty())
        QDir(mTmpDir).removeRecursively();
    if (gCore == this)
        gCore = nullptr;
}

Tuvi* Tuvi::instance() { return gCore; }

void Tuvi::discover_modules() {
    for_each_info_file(this, [this](const QString& file, const platform::InfoFile& info) {
        if (!info.has_section(QStringLiteral("module")))
            return;
        const QString rel = platform::ResourceTree::relative(file);
        const QString folder = rel.left(rel.lastIndexOf(QLatin1Char('/')) + 1);
        const QString base = rel.mid(folder.size()).chopped(5); // less ".info"
        const QString path = info.value(QStringLiteral("module"), QStringLiteral("path"));
        QString scene;
        if (path.isEmpty())
            scene = folder + base;
        else if (path.startsWith(QLatin1Char('/')))
            scene = path.mid(1);
        else
            scene = folder + path;
        mModuleInfo.insert(base, QVariantMap{
                                     {QStringLiteral("name"), base},
                                     {QStringLiteral("desc"), info.value(QStringLiteral("module"),
                                                                         QStringLiteral("desc"),
                                                                         QStringLiteral("No description"))},
                                     {QStringLiteral("path"), scene},
                                 });
    });
}

void Tuvi::register_node_icons() {
    auto* router = data_router::router();
    if (!router)
        return;
    auto icon = [](const char* name) {
        return platform::load_icon(QStringLiteral("tuvi/icons/") + QLatin1String(name) +
                                   QStringLiteral(".svg"));
    };
    router->set_node_icon(QStringLiteral("tuvi"), icon("tuvi"), 32);
    router->set_node_icon(QStringLiteral("localhost"),
                          platform::model_name() == QLatin1String("GenericDevice")
                              ? icon("generic_device")
                              : icon("smartphone"),
                          32);
    router->set_node_icon(QStringLiteral("localhost/android"), icon("android"), 32);
    router->set_node_icon(QStringLiteral("localhost/windows"), icon("windows"), 32);
}

void Tuvi::start(QWidget* view) {
    if (mStarted)
        return;
    mStarted = true;
    for (QObject* child : children())
        platform::make_ready(child);

    mRootView = view;
    if (auto* gui = dynamic_cast<CoreGui*>(mWm); gui && view)
        gui->install_root_canvas(view);

    mOpenUrlPort = data_router::PortHandle::input(QStringLiteral("tuvi/") + QStringLiteral("/open(url)"));
    if (auto* port = mOpenUrlPort.input_port()) {
        platform::set_meta(port, QStringLiteral("data_type"), QStringLiteral("string"));
        platform::set_meta(port, QStringLiteral("icon32"),
                           platform::load_icon(QStringLiteral("tuvi/icons/open.svg")));
        connect(port, &data_router::InputPort::data_changed, this,
                [this](const QVariant&, const QVariant& value) {
                    if (!value.isNull())
                        open(rlib::to_text(value));
                });
    }

    add_startup_service(scenes::URL_HANDLER_SERVICE, QStringLiteral("Unable to add URL handler service"));
    add_startup_service(scenes::NETWORK_SCANNER_SERVICE,
                        QStringLiteral("Unable to add network scanner service"));
    add_startup_service(scenes::WIDGETS_SERVICE, QStringLiteral("Unable to add widgets service"));
}

void Tuvi::add_startup_service(const QString& scene, const QString& failure) {
    QObject* service = platform::SceneRegistry::instance(scene);
    if (!service || !add_service(service)) {
        platform::end(service);
        log_error(this, failure);
    }
}

QObject* Tuvi::spawn_module(const QString& name, const QString& instance_name) {
    QString module = name;
    if (!mModuleInfo.contains(module)) {
        module = name + QStringLiteral("_module");
        if (!mModuleInfo.contains(module)) {
            log_error(this, QStringLiteral("spawn_module(): Unknown module: ") + name);
            return nullptr;
        }
    }
    const QString path = mModuleInfo.value(module).toMap().value(QStringLiteral("path")).toString();
    bool loaded = false;
    QObject* obj = platform::SceneRegistry::instance(path, &loaded);
    if (!loaded) {
        log_error(this, QStringLiteral("spawn_module(): Error loading ") + path);
        return nullptr;
    }
    if (!obj) {
        log_error(this, QStringLiteral("spawn_module(): Error instancing ") + path);
        return nullptr;
    }
    auto* holder = new QObject;
    holder->setObjectName(QString::number(mNextModuleId++));
    obj->setObjectName(instance_name.isEmpty() ? module : instance_name);
    obj->setParent(holder);
    holder->setParent(mModules);
    platform::make_ready(obj);
    emit module_added(obj);
    return obj;
}

QMap<QString, QObject*> Tuvi::get_modules() const {
    QMap<QString, QObject*> out;
    for (QObject* holder : mModules->children())
        out.insert(holder->objectName(), holder->children().value(0));
    return out;
}

bool Tuvi::add_service(QObject* service) {
    if (!service)
        return false;
    const QString name = service->objectName();
    if (get_service(name)) {
        log_error(this, QStringLiteral("add_service(): Service ") + name + QStringLiteral("already exists"));
        return false;
    }
    service->setParent(mServices);
    platform::make_ready(service);
    return true;
}

QObject* Tuvi::get_service(const QString& name) const {
    for (QObject* s : mServices->children())
        if (s->objectName() == name)
            return s;
    return nullptr;
}

int Tuvi::add_task(const QVariantMap& properties, int parent_task_id) {
    QObject* parent = mTasks;
    if (parent_task_id >= 0) {
        Task* p = mTaskMap.value(parent_task_id);
        if (!p)
            return -1;
        parent = p;
    }
    const int id = mNextTaskId++;
    auto* task = new Task(id, properties);
    task->setParent(parent);
    mTaskMap.insert(id, task);
    emit task_added(task);
    emit task_list_changed();
    return id;
}

bool Tuvi::change_task(int task_id, const QVariantMap& properties) {
    Task* task = mTaskMap.value(task_id);
    if (!task)
        return false;
    task->change(properties);
    emit task_changed(task);
    emit task_list_changed();
    return true;
}

void Tuvi::forget_task_ids(QObject* node) {
    for (QObject* child : node->children())
        if (auto* t = qobject_cast<Task*>(child))
            forget_task_ids(t);
    if (auto* t = qobject_cast<Task*>(node))
        mTaskMap.remove(t->get_id());
}

bool Tuvi::remove_task(int task_id) {
    Task* task = mTaskMap.value(task_id);
    // A listener of task_removed may remove the same task again: it is going already.
    if (!task || mRemovingTasks.contains(task_id))
        return true;
    QList<int> ids;
    std::function<void(Task*)> collect = [&](Task* t) {
        ids << t->get_id();
        for (QObject* child : t->children())
            if (auto* c = qobject_cast<Task*>(child))
                collect(c);
    };
    collect(task);
    for (int id : std::as_const(ids))
        mRemovingTasks.insert(id);
    // Nested tasks go with their parent; each is announced, deepest first, while
    // everything is still in place.
    std::function<void(Task*)> announce = [&](Task* t) {
        const QObjectList kids = t->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (auto* child = qobject_cast<Task*>(*it))
                announce(child);
        emit task_removed(t);
    };
    announce(task);
    forget_task_ids(task);
    for (int id : std::as_const(ids))
        mRemovingTasks.remove(id);
    qCDebug(lc_core) << "task removed:" << ids;
    platform::end(task);
    emit task_list_changed();
    return true;
}

QVariant Tuvi::get_task_properties(int task_id) const {
    Task* task = mTaskMap.value(task_id);
    if (!task)
        return {};
    return task->current_properties();
}

bool Tuvi::register_url_handler(const platform::FuncRef& open_func, const QString& scheme,
                                const QString& desc, const QImage& icon) {
    for (const QVariantMap& r : std::as_const(mUrlHandlers))
        if (platform::FuncRef::from(r.value(QStringLiteral("open_func"))) == open_func)
            return false;
    const QVariantMap record{
        {QStringLiteral("open_func"), open_func.to_variant()},
        {QStringLiteral("scheme"), scheme},
        {QStringLiteral("desc"), desc},
        {QStringLiteral("icon"), icon},
    };
    mUrlHandlers.append(record);
    emit url_handler_added(record);
    return true;
}

bool Tuvi::unregister_url_handler(const platform::FuncRef& open_func) {
    for (qsizetype i = 0; i < mUrlHandlers.size(); ++i) {
        if (platform::FuncRef::from(mUrlHandlers[i].value(QStringLiteral("open_func"))) == open_func) {
            const QVariantMap record = mUrlHandlers[i];
            emit url_handler_removed(record);
            mUrlHandlers.removeAt(i);
            break;
        }
    }
    return true;
}

bool Tuvi::open(const QString& url) {
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    const QString scheme = colon >= 1 ? url.left(colon) : url;
    for (const QVariantMap& r : std::as_const(mUrlHandlers)) {
        if (r.value(QStringLiteral("scheme")).toString() == scheme) {
            const auto fn = platform::FuncRef::from(r.value(QStringLiteral("open_func")));
            fn.call({url});
            return true;
        }
    }
    return false;
}

void Tuvi::log_debug(QObject* source, const QVariant& content) {
    emit new_log_entry3(source, QStringLiteral("debug"), content);
}

void Tuvi::log_notice(QObject* source, const QVariant& content) {
    emit new_log_entry3(source, QStringLiteral("notice"), content);
}

void Tuvi::log_error(QObject* source, const QVariant& content) {
    emit new_log_entry3(source, QStringLiteral("error"), content);
}

int Tuvi::listen(const std::function<int(int)>& try_listen, int kind) {
    if (kind != PORT_TYPE_TCP && kind != PORT_TYPE_UDP) {
        log_error(this, QStringLiteral("[rlib] listen(): Invalid port type: ") + QString::number(kind));
        return -1;
    }
    for (int port = mNextPort[kind]; port <= LAST_LISTEN_PORT; ++port) {
        if (try_listen && try_listen(port) == 0) {
            mNextPort[kind] = port + 1;
            return port;
        }
    }
    return -2;
}

QString Tuvi::canvas_input_group(QObject* obj) const {
    const auto* gui = dynamic_cast<const CoreGui*>(mWm);
    QObject* view = gui ? gui->view_of(obj) : nullptr;
    if (!view)
        view = mRootView ? static_cast<QObject*>(mRootView.data()) : const_cast<Tuvi*>(this);
    return QStringLiteral("_canvas_input") + QString::number(platform::instance_id(view));
}

void Tuvi::enable_canvas_input(QObject* obj) {
    if (obj)
        platform::add_to_group(obj, canvas_input_group(obj));
}

void Tuvi::disable_canvas_input(QObject* obj) {
    if (obj)
        platform::remove_from_group(obj, canvas_input_group(obj));
}

} // namespace tuvi
