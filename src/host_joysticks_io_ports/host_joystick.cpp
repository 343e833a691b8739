#include "host_joystick.h"

#include "host_joysticks_io_ports.h"
#include "platform/end.h"
#include "platform/engine.h"
#include "platform/icons.h"
#include "platform/meta.h"

namespace host_joysticks_io_ports {

HostJoystick::HostJoystick(QObject* parent) : QObject(parent) {}

HostJoystick::~HostJoystick() {
    ending();
}

void HostJoystick::set_device(int device_number, int instance_id) {
    mDevice = device_number;
    mInstanceId = instance_id;
    setObjectName(QStringLiteral("joystick") + QString::number(device_number));
}

QString HostJoystick::port_prefix(const QString& name, int device_number) {
    // A name is the controller's own text: it must not make path levels of its own.
    QString n = name;
    n.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("localhost/joysticks/") + n + QLatin1Char('[') +
           QString::number(device_number) + QLatin1Char(']');
}

void HostJoystick::ready() {
    if (mController)
        return;
    mController = std::make_unique<sdl::Controller>(mInstanceId);
    const QString name = mController->name();
    if (!mController->is_open() || name.isEmpty()) {
        qCDebug(lc_joysticks) << "controller" << mInstanceId << "has no name: no ports";
        platform::end(this);
        return;
    }
    mPrefix = port_prefix(name, mDevice);
    const QImage axis_icon =
        platform::load_icon(QStringLiteral("host_joysticks_io_ports/axis.svg"), 32);
    const QImage button_icon =
        platform::load_icon(QStringLiteral("data_router/icons/button.svg"), 32);
    for (int i = 0; i < NUM_AXES + NUM_BUTTONS; ++i) {
        const bool is_axis = i < NUM_AXES;
        const int index = is_axis ? i : i - NUM_AXES;
        const QString below = (is_axis ? QStringLiteral("axis") : QStringLiteral("button")) +
                              QString::number(index + 1);
        mPorts.push_back(data_router::PortHandle::output(mPrefix + QLatin1Char('/') + below));
        auto* port = mPorts.back().output_port();
        if (!port)
            continue;
        platform::set_meta(port, QStringLiteral("port_type"),
                           is_axis ? PORT_TYPE_AXIS : PORT_TYPE_BUTTON);
        platform::set_meta(
            port, is_axis ? QStringLiteral("axis_index") : QStringLiteral("button_index"), index);
        platform::set_meta(port, QStringLiteral("icon32"), is_axis ? axis_icon : button_icon);
        const size_t n = mPorts.size() - 1;
        connect(port, &data_router::OutputPort::data_access, this, [this, n] {
            sdl::update();
            read(n);
        });
        connect(port, &data_router::OutputPort::connections_changed, this,
                &HostJoystick::on_connections_changed);
    }
}

void HostJoystick::ending() {
    disconnect(mPollConn);
    mPollConn = {};
    mPorts.clear();
    mController.reset();
}

void HostJoystick::read(size_t n) {
    auto* port = n < mPorts.size() ? mPorts[n].output_port() : nullptr;
    // A controller that went away gives no values until it is removed.
    if (!port || !mController || !mController->attached())
        return;
    const int i = int(n);
    const QVariant value =
        i < NUM_AXES ? QVariant(mController->axis(i)) : QVariant(mController->button(i - NUM_AXES));
    port->put_if_changed(value);
}

void HostJoystick::on_connections_changed() {
    bool wanted = false;
    for (const auto& p : mPorts)
        wanted = wanted || (p.output_port() && p.output_port()->is_connected());
    if (wanted == polling())
        return;
    if (!wanted) {
        disconnect(mPollConn);
        mPollConn = {};
    } else if (auto* engine = platform::Engine::instance()) {
        mPollConn = connect(engine, &platform::Engine::fixed_step, this, &HostJoystick::poll);
    }
}

void HostJoystick::poll() {
    sdl::update();
    for (size_t n = 0; n < mPorts.size(); ++n)
        if (auto* p = mPorts[n].output_port(); p && p->is_connected())
            read(n);
}

} // namespace host_joysticks_io_ports
