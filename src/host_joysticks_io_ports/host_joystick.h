#pragma once

#include "data_router/port_handle.h"
#include "platform/node.h"
#include "sdl_joysticks.h"

#include <QObject>
#include <memory>
#include <vector>

namespace host_joysticks_io_ports {

// One connected game controller: 8 axis and 16 button output ports below
// "localhost/joysticks/<name>[<device number>]". A controller without a name
// ends itself and publishes nothing.
class HostJoystick : public QObject, public platform::Node {
    Q_OBJECT
  public:
    static constexpr int PORT_TYPE_AXIS = 0;
    static constexpr int PORT_TYPE_BUTTON = 1;
    static constexpr int NUM_AXES = 8;
    static constexpr int NUM_BUTTONS = 16;

    explicit HostJoystick(QObject* parent = nullptr);
    ~HostJoystick() override;

    // Before the object is placed.
    void set_device(int device_number, int instance_id);
    int device_number() const { return mDevice; }
    int instance_id() const { return mInstanceId; }

    void ready() override;
    void ending() override;

    // "localhost/joysticks/" + the name ("/" as "_") + "[" + device number + "]".
    static QString port_prefix(const QString& name, int device_number);
    QString prefix() const { return mPrefix; }
    bool polling() const { return bool(mPollConn); }

  private:
    void read(size_t port);
    void poll();
    void on_connections_changed();

    int mDevice = -1;
    int mInstanceId = -1;
    QString mPrefix;
    std::unique_ptr<sdl::Controller> mController;
    std::vector<data_router::PortHandle> mPorts; // axes, then buttons
    QMetaObject::Connection mPollConn;
};

} // namespace host_joysticks_io_ports
