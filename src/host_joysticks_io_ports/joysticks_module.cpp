#include "joysticks_module.h"

#include "host_joystick.h"
#include "host_joysticks_io_ports.h"
#include "platform/end.h"
#include "platform/engine.h"
#include "platform/icons.h"
#include "platform/meta.h"
#include "platform/scene_registry.h"
#include "sdl_joysticks.h"
#include "tuvi/log.h"

#include <SDL.h>

namespace host_joysticks_io_ports {

Q_LOGGING_CATEGORY(lc_joysticks, "tuvi.host_joysticks_io_ports", QtWarningMsg)

HostJoysticksIoPorts::HostJoysticksIoPorts() {
    setObjectName(QStringLiteral("host_joysticks_io_ports"));
}

HostJoysticksIoPorts::~HostJoysticksIoPorts() {
    shut_down();
}

void HostJoysticksIoPorts::ready() {
    if (mStarted)
        return;
    mStarted = sdl::start();
    if (!mStarted) {
        tuvi::log_error(this, QStringLiteral("ready(): Unable to open game controllers: ") +
                                  QString::fromUtf8(SDL_GetError()));
        return;
    }
    check_devices();
    mHotplugTimer = new platform::Timer(HOTPLUG_INTERVAL, false, this);
    mHotplugTimer->setObjectName(QStringLiteral("hotplug_timer"));
    connect(mHotplugTimer, &platform::Timer::timeout, this, &HostJoysticksIoPorts::check_devices);
    mHotplugTimer->start();
}

void HostJoysticksIoPorts::ending() {
    shut_down();
}

void HostJoysticksIoPorts::shut_down() {
    if (!mStarted)
        return;
    mStarted = false;
    if (mHotplugTimer)
        mHotplugTimer->stop();
    // The controllers close (in their ending) before SDL stops.
    for (const QPointer<HostJoystick>& j : std::as_const(mByInstance))
        platform::end(j);
    mByInstance.clear();
    mNameless.clear();
    sdl::stop();
}

QList<HostJoystick*> HostJoysticksIoPorts::joysticks() const {
    QList<HostJoystick*> out;
    for (const QPointer<HostJoystick>& j : mByInstance)
        if (j && !platform::is_ended(j))
            out.append(j);
    return out;
}

void HostJoysticksIoPorts::check_devices() {
    if (!mStarted)
        return;
    sdl::update();
    const QList<int> now = sdl::connected();
    const QSet<int> present(now.begin(), now.end());
    for (auto it = mByInstance.begin(); it != mByInstance.end();) {
        if (present.contains(it.key()) && it.value()) {
            ++it;
            continue;
        }
        qCDebug(lc_joysticks) << "controller" << it.key() << "went away";
        if (it.value())
            platform::end(it.value());
        it = mByInstance.erase(it);
    }
    mNameless.intersect(present);
    for (int id : now)
        if (!mByInstance.contains(id) && !mNameless.contains(id))
            add_joystick(id);
}

void HostJoysticksIoPorts::add_joystick(int instance_id) {
    QSet<int> taken;
    for (const QPointer<HostJoystick>& j : std::as_const(mByInstance))
        if (j)
            taken.insert(j->device_number());
    int device = 0;
    while (taken.contains(device))
        ++device;
    auto* j = new HostJoystick(this);
    j->set_device(device, instance_id);
    platform::make_ready(j);
    if (platform::is_ended(j)) {
        mNameless.insert(instance_id);
        return;
    }
    mByInstance.insert(instance_id, j);
    qCDebug(lc_joysticks) << "controller" << instance_id << "at" << j->prefix();
}

void register_scenes() {
    platform::register_scene<HostJoysticksIoPorts>(MODULE_SCENE);
}

} // namespace host_joysticks_io_ports
