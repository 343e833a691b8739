#pragma once

#include "platform/node.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

namespace platform {
class Timer;
}

namespace host_joysticks_io_ports {

class HostJoystick;

// Publishes every connected game controller (SDL2, joysticks only) as a
// HostJoystick named "joystick" + its device number: the smallest number no
// connected controller holds, so a controller that comes back gets its paths
// again. Connections and disconnections are looked for once a second.
class HostJoysticksIoPorts : public QObject, public platform::Node {
    Q_OBJECT
  public:
    static constexpr double HOTPLUG_INTERVAL = 1.0;

    HostJoysticksIoPorts();
    ~HostJoysticksIoPorts() override;

    void ready() override;
    void ending() override;

    // Follows the controllers connected now (also called by the timer).
    void check_devices();
    QList<HostJoystick*> joysticks() const;

  private:
    void add_joystick(int instance_id);
    void shut_down();

    bool mStarted = false;
    platform::Timer* mHotplugTimer = nullptr;
    QMap<int, QPointer<HostJoystick>> mByInstance; // SDL instance id -> object
    QSet<int> mNameless;                           // connected, without ports
};

} // namespace host_joysticks_io_ports
