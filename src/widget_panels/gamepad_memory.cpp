#include "gamepad_memory.h"

#include "data_router/data_router.h"
#include "hosts_module.h"
#include "platform/engine.h"
#include "platform/paths.h"
#include "platform/saved_state.h"
#include "tuvi/tuvi.h"
#include "widget_panel_task.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace widget_panels {

namespace {
const QString KEY_VERSION = QStringLiteral("version");
const QString KEY_CONTROLLERS = QStringLiteral("controllers");

platform::SavedState memory_file() {
    return platform::SavedState(platform::user_data_dir() + GamepadMemory::FILE_PATH);
}

// The controller prefix of a vJoy input port path, or a null string.
QString controller_of(const QString& path) {
    static const QRegularExpression re(QStringLiteral("^([^/]+/vjoy_server/vjoy[0-9]+)/[^/]+$"));
    const auto m = re.match(path);
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

GamepadMemory::GamepadMemory(HostsModule* module, QObject* parent)
    : QObject(parent), mModule(module) {
    setObjectName(QStringLiteral("gamepad_memory"));
    load();
    if (auto* r = data_router::router()) {
        for (auto* port : r->get_input_ports())
            if (const QString c = controller_of(port->get_port_path()); !c.isNull())
                ++mPortCounts[c];
        connect(r, &data_router::DataRouter::input_port_added, this, &GamepadMemory::on_port_added);
        connect(r, &data_router::DataRouter::input_port_removed, this,
                &GamepadMemory::on_port_removed);
    }
}

void GamepadMemory::load() {
    const platform::SavedState::Result r = memory_file().load();
    if (r.status != platform::SavedState::Status::Loaded &&
        r.status != platform::SavedState::Status::Missing)
        tuvi::log_error(this,
                        QStringLiteral("load(): Broken file ") + r.describe(memory_file().path()));
    const QJsonObject c = r.object.value(KEY_CONTROLLERS).toObject();
    for (auto it = c.begin(); it != c.end(); ++it)
        if (it.value().isString() && !controller_of(it.key() + QStringLiteral("/x")).isNull())
            mPanels.insert(it.key(), it.value().toString());
}

void GamepadMemory::remember(const QString& controller_prefix, const QString& panel_id) {
    mPanels.insert(controller_prefix, panel_id);
    QJsonObject c;
    for (auto it = mPanels.cbegin(); it != mPanels.cend(); ++it)
        c.insert(it.key(), it.value());
    QString error;
    if (!memory_file().save(QJsonObject{{KEY_VERSION, 0}, {KEY_CONTROLLERS, c}},
                            QJsonDocument::Compact, &error))
        tuvi::log_error(this, QStringLiteral("remember(): Unable to write ") +
                                  memory_file().path() + QStringLiteral(": ") + error);
}

void GamepadMemory::on_port_added(data_router::InputPort* port) {
    const QString c = controller_of(port->get_port_path());
    if (c.isNull() || mPortCounts[c]++ > 0 || !mPanels.contains(c))
        return;
    // The controller came back: its panel once the frame is over (the client's
    // own task, shown as it connects, goes first).
    QPointer<GamepadMemory> self(this);
    auto go = [self, c] {
        if (self)
            self->open(c);
    };
    if (auto* engine = platform::Engine::instance())
        engine->defer(go);
    else
        go();
}

void GamepadMemory::on_port_removed(const QString& path) {
    const QString c = controller_of(path);
    if (!c.isNull() && mPortCounts.value(c) > 0 && --mPortCounts[c] == 0)
        mPortCounts.remove(c);
}

void GamepadMemory::open(const QString& controller_prefix) {
    const QString id = mPanels.value(controller_prefix);
    WidgetPanelTask* task = mModule ? mModule->host_task(id) : nullptr;
    // A removed panel, or one the user hid, stays as it is.
    if (!task || !task->task_shown())
        return;
    tuvi::Tuvi* c = tuvi::core();
    if (auto* gui = c ? dynamic_cast<tuvi::CoreGui*>(c->gui()) : nullptr) {
        gui->show_task(task->task_id());
        emit panel_opened(id);
    }
}

} // namespace widget_panels
