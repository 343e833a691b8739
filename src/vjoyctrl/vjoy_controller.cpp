#include "vjoy_controller.h"

#include "data_router/data_router.h"
#include "platform/meta.h"
#include "update_packet.h"
#include "value_conversion.h"

#include <algorithm>

namespace vjoyctrl {

namespace {
const QString META_INPUT_PORT_TYPE = QStringLiteral("input_port_type");
const QString META_BUTTON_IDX = QStringLiteral("button_idx");
} // namespace

VjoyController::VjoyController(QObject* parent) : QObject(parent) {}

VjoyController::~VjoyController() = default;

QString VjoyController::port_paths_prefix(const QString& server_hostname, int id) {
    // The name comes from the peer: it stays one path segment ("/" becomes "_",
    // as the router does with ":"), and an empty name is "_".
    QString host = server_hostname.toLower();
    host.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (host.isEmpty())
        host = QStringLiteral("_");
    return host + QStringLiteral("/vjoy_server/vjoy") + QString::number(id);
}

void VjoyController::initialize(SendRequester* client, const QString& server_hostname, int id) {
    mVjoyClient = client;
    mId = id;
    mPortPathsPrefix = port_paths_prefix(server_hostname, id);
    mStatusPort = data_router::PortHandle::output(mPortPathsPrefix + QStringLiteral("/status"));
}

void VjoyController::set_status(const QString& status) {
    if (auto* port = mStatusPort.output_port())
        port->put_data(status);
}

data_router::PortHandle VjoyController::add_input_port(const QString& name, int type,
                                                       int button_idx) {
    // A taken path (a second client of the same server) leaves this controller
    // without the port.
    auto handle = data_router::PortHandle::input(mPortPathsPrefix + QLatin1Char('/') + name);
    auto* port = handle.input_port();
    if (!port)
        return {};
    platform::set_meta(port, META_INPUT_PORT_TYPE, type);
    if (type == INPUT_PORT_TYPE_BUTTON)
        platform::set_meta(port, META_BUTTON_IDX, button_idx);
    connect(port, &data_router::InputPort::data_changed, this,
            [this, port](const QVariant& old_value, const QVariant& new_value) {
                on_input(old_value, new_value, port);
            });
    // A connection made while the port was being added (a saved one restored on
    // "input_port_added") may have delivered a value before the handler was
    // connected: take it now.
    if (!port->get_data().isNull())
        on_input(QVariant(), port->get_data(), port);
    return handle;
}

void VjoyController::remove_input_port(data_router::PortHandle& port) {
    if (port)
        disconnect(port.get(), nullptr, this, nullptr);
    port.reset();
}

QStringList VjoyController::enabled_axes() const {
    QStringList out;
    for (const QLatin1StringView name : AXIS_NAMES)
        if (mInputPorts.contains(QString(name)))
            out << QString(name);
    return out;
}

void VjoyController::vjoy_config_changed(const QString& name, const QString& value) {
    const int axis = axis_index(name);
    if (axis >= 0) {
        const QString key = AXIS_NAMES[axis];
        if (value == QLatin1String("enabled")) {
            if (!mInputPorts.count(key))
                if (auto port = add_input_port(key, INPUT_PORT_TYPE_AXIS, -1))
                    mInputPorts.emplace(key, std::move(port));
        } else {
            if (auto it = mInputPorts.find(key); it != mInputPorts.end()) {
                remove_input_port(it->second);
                mInputPorts.erase(it);
            }
            mState.axes[axis] = 0.0;
        }
        return;
    }
    if (name == QLatin1String("num_buttons"))
        set_num_buttons(parse_int_word(value).value_or(0));
}

void VjoyController::set_num_buttons(qint64 n) {
    n = std::clamp<qint64>(n, 0, NUM_BUTTONS);
    for (int i = 0; i < NUM_BUTTONS; ++i) {
        if (i < n) {
            if (!mButtonInputPorts.count(i))
                if (auto port = add_input_port(QStringLiteral("button") + QString::number(i + 1),
                                               INPUT_PORT_TYPE_BUTTON, i))
                    mButtonInputPorts.emplace(i, std::move(port));
        } else {
            if (auto it = mButtonInputPorts.find(i); it != mButtonInputPorts.end()) {
                remove_input_port(it->second);
                mButtonInputPorts.erase(it);
            }
            mState.buttons[i] = false;
        }
    }
}

void VjoyController::on_input(const QVariant& old_value, const QVariant& new_value,
                              data_router::InputPort* port) {
    const int type = platform::get_meta(port, META_INPUT_PORT_TYPE, -1).toInt();
    if (type == INPUT_PORT_TYPE_AXIS) {
        const int axis = axis_index(port->objectName());
        if (axis < 0)
            return;
        const double old_v = to_axis_value(old_value);
        const double new_v = to_axis_value(new_value);
        mState.axes[axis] = new_v;
        // Leaving or reaching 0 always goes out; another change when the packet's
        // value changes with it. Either way at the end of this frame.
        const bool edge = old_v == 0.0 || new_v == 0.0;
        if (old_v != new_v && (edge || packet::scale_axis(old_v) != packet::scale_axis(new_v)) &&
            mVjoyClient)
            mVjoyClient->send_update();
    } else if (type == INPUT_PORT_TYPE_BUTTON) {
        const int idx = platform::get_meta(port, META_BUTTON_IDX, -1).toInt();
        if (idx < 0 || idx >= NUM_BUTTONS)
            return;
        const bool old_v = to_button_value(old_value);
        const bool new_v = to_button_value(new_value);
        mState.buttons[idx] = new_v;
        if (old_v != new_v && mVjoyClient)
            mVjoyClient->send_update();
    }
}

} // namespace vjoyctrl
