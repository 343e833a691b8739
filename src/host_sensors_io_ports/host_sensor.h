#pragma once

#include "data_router/port_handle.h"
#include "platform/node.h"

#include <QObject>
#include <QPointer>
#include <array>

class QSensor;

namespace host_sensors_io_ports {

// One motion sensor (Qt Sensors): the output ports "x", "y" and "z" below
// "localhost/sensors/<kind>". A sensor the device lacks publishes nothing. The
// sensor runs only while a port is read or connected.
class HostSensor : public QObject, public platform::Node {
    Q_OBJECT
  public:
    enum Kind { Accelerometer = 0, Gravity = 1, Gyroscope = 2, Magnetometer = 3 };

    explicit HostSensor(Kind kind, QObject* parent = nullptr);
    ~HostSensor() override;

    // The setting `sensor`.
    Kind sensor() const { return mKind; }
    // "accelerometer", "gravity", "gyroscope" or "magnetometer".
    static QString kind_name(Kind kind);

    void ready() override;
    void ending() override;

    bool published() const { return bool(mPorts[0]); }
    bool polling() const { return bool(mPollConn); }
    // True while the platform sensor runs.
    bool active() const;

  private:
    void read(int axis);
    void poll();
    void on_connections_changed();

    Kind mKind;
    QSensor* mSensor = nullptr;
    std::array<data_router::PortHandle, 3> mPorts;
    QMetaObject::Connection mPollConn;
};

} // namespace host_sensors_io_ports
