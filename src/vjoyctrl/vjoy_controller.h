#pragma once

#include "joystick_state.h"

#include "data_router/port_handle.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <map>

namespace data_router {
class InputPort;
class OutputPort;
} // namespace data_router

namespace vjoyctrl {

// What a controller asks of its client: a packet at the end of the frame (the
// requests of one frame give one packet).
class SendRequester {
  public:
    virtual ~SendRequester() = default;
    virtual void send_update() = 0;
};

// One virtual joystick of the server: its state, its "status" output port and
// the axis and button input ports the server has enabled. Removes all its ports
// when destroyed.
class VjoyController : public QObject {
    Q_OBJECT
  public:
    static constexpr int INPUT_PORT_TYPE_AXIS = 0;
    static constexpr int INPUT_PORT_TYPE_BUTTON = 1;

    explicit VjoyController(QObject* parent = nullptr);
    ~VjoyController() override;

    // Stores the client and id, builds the port prefix and adds "status".
    void initialize(SendRequester* client, const QString& server_hostname, int id);

    int get_id() const { return mId; }
    const JoystickState& get_state() const { return mState; }
    QString port_paths_prefix() const { return mPortPathsPrefix; }
    // The axes the server has enabled, in state order, and its number of buttons.
    QStringList enabled_axes() const;
    int num_buttons() const { return int(mButtonInputPorts.size()); }

    void vjoy_config_changed(const QString& name, const QString& value);
    // Puts the status word on the "status" output port.
    void set_status(const QString& status);

    // The host name in lower case as one path segment, "/vjoy_server/vjoy", the id.
    static QString port_paths_prefix(const QString& server_hostname, int id);

  private:
    void on_input(const QVariant& old_value, const QVariant& new_value,
                  data_router::InputPort* port);
    data_router::PortHandle add_input_port(const QString& name, int type, int button_idx);
    void remove_input_port(data_router::PortHandle& port);
    void set_num_buttons(qint64 n);

    SendRequester* mVjoyClient = nullptr;
    int mId = 0;
    QString mPortPathsPrefix;
    JoystickState mState;
    // The ports go with the controller, before its state.
    data_router::PortHandle mStatusPort;
    std::map<QString, data_router::PortHandle> mInputPorts;   // by axis key
    std::map<int, data_router::PortHandle> mButtonInputPorts; // by button index
};

} // namespace vjoyctrl
