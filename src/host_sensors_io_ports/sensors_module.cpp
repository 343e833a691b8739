#include "sensors_module.h"

#include "data_router/data_router.h"
#include "host_sensor.h"
#include "host_sensors_io_ports.h"
#include "platform/icons.h"
#include "platform/meta.h"
#include "platform/scene_registry.h"

namespace host_sensors_io_ports {

Q_LOGGING_CATEGORY(lc_sensors, "tuvi.host_sensors_io_ports", QtWarningMsg)

HostSensorsIoPorts::HostSensorsIoPorts() {
    setObjectName(QStringLiteral("host_sensors_io_ports"));
    for (auto kind : {HostSensor::Accelerometer, HostSensor::Gravity, HostSensor::Gyroscope,
                      HostSensor::Magnetometer})
        mSensors.append(new HostSensor(kind, this));
}

HostSensorsIoPorts::~HostSensorsIoPorts() = default;

void HostSensorsIoPorts::ready() {
    if (auto* r = data_router::router())
        if (QObject* node = r->get_output_port(PREFIX))
            platform::set_meta(
                node, QStringLiteral("icon32"),
                platform::load_icon(QStringLiteral("host_sensors_io_ports/sensors.svg"), 32));
}

void HostSensorsIoPorts::ending() {
    for (HostSensor* s : std::as_const(mSensors))
        s->ending();
}

void register_scenes() {
    platform::register_scene<HostSensorsIoPorts>(MODULE_SCENE);
}

} // namespace host_sensors_io_ports
