#pragma once

#include "platform/node.h"

#include <QList>
#include <QObject>

namespace host_sensors_io_ports {

class HostSensor;

// The motion sensors of the device, one HostSensor each (accelerometer,
// gravity, gyroscope, magnetometer), below "localhost/sensors".
class HostSensorsIoPorts : public QObject, public platform::Node {
    Q_OBJECT
  public:
    HostSensorsIoPorts();
    ~HostSensorsIoPorts() override;

    // After the sensors (children are readied first).
    void ready() override;
    // The sensors' ports go with the module.
    void ending() override;
    QList<HostSensor*> sensors() const { return mSensors; }

  private:
    QList<HostSensor*> mSensors;
};

} // namespace host_sensors_io_ports
