#include "host_sensor.h"

#include "host_sensors_io_ports.h"
#include "platform/engine.h"
#include "platform/icons.h"
#include "platform/meta.h"

#include <QAccelerometer>
#include <QGyroscope>
#include <QMagnetometer>

namespace host_sensors_io_ports {

namespace {
QSensor* make_sensor(HostSensor::Kind kind, QObject* parent) {
    switch (kind) {
    case HostSensor::Accelerometer:
    case HostSensor::Gravity: {
        auto* a = new QAccelerometer(parent);
        a->setAccelerationMode(kind == HostSensor::Gravity ? QAccelerometer::Gravity
                                                           : QAccelerometer::Combined);
        return a;
    }
    case HostSensor::Gyroscope:
        return new QGyroscope(parent);
    case HostSensor::Magnetometer:
        return new QMagnetometer(parent);
    }
    return nullptr;
}

// Component `axis` (0: x, 1: y, 2: z) of the sensor's reading, or null.
QVariant component(QSensor* sensor, int axis) {
    QSensorReading* r = sensor ? sensor->reading() : nullptr;
    if (!r || r->valueCount() < 3)
        return {};
    const QVariant v = r->value(axis);
    return v.canConvert<double>() ? QVariant(v.toDouble()) : QVariant();
}

const char* const AXES[3] = {"x", "y", "z"};
} // namespace

HostSensor::HostSensor(Kind kind, QObject* parent) : QObject(parent), mKind(kind) {
    setObjectName(kind_name(kind));
}

HostSensor::~HostSensor() {
    ending();
}

QString HostSensor::kind_name(Kind kind) {
    switch (kind) {
    case Accelerometer:
        return QStringLiteral("accelerometer");
    case Gravity:
        return QStringLiteral("gravity");
    case Gyroscope:
        return QStringLiteral("gyroscope");
    case Magnetometer:
        return QStringLiteral("magnetometer");
    }
    return {};
}

bool HostSensor::active() const {
    return mSensor && mSensor->isActive();
}

void HostSensor::ready() {
    if (mSensor)
        return;
    mSensor = make_sensor(mKind, this);
    if (!mSensor || !mSensor->connectToBackend()) {
        qCDebug(lc_sensors) << "no" << kind_name(mKind) << "on this device";
        return;
    }
    const QString base = PREFIX + QLatin1Char('/') + kind_name(mKind);
    for (int axis = 0; axis < 3; ++axis) {
        mPorts[axis] =
            data_router::PortHandle::output(base + QLatin1Char('/') + QLatin1String(AXES[axis]));
        auto* port = mPorts[axis].output_port();
        if (!port)
            continue;
        platform::set_meta(port, QStringLiteral("data_type"), QStringLiteral("float"));
        connect(port, &data_router::OutputPort::data_access, this, [this, axis] {
            // A read of an idle sensor runs it for that read only.
            const bool was_active = active();
            if (!was_active)
                mSensor->start();
            read(axis);
            if (!was_active && !polling())
                mSensor->stop();
        });
        connect(port, &data_router::OutputPort::connections_changed, this,
                &HostSensor::on_connections_changed);
    }
    if (auto* r = data_router::router())
        if (QObject* node = r->get_output_port(base))
            platform::set_meta(node, QStringLiteral("icon32"),
                               platform::load_icon(QStringLiteral("host_sensors_io_ports/") +
                                                       kind_name(mKind) + QStringLiteral(".svg"),
                                                   32));
}

void HostSensor::ending() {
    disconnect(mPollConn);
    mPollConn = {};
    if (mSensor)
        mSensor->stop();
    for (auto& p : mPorts)
        p.reset();
}

void HostSensor::read(int axis) {
    auto* port = mPorts[axis].output_port();
    // A sensor that stopped or went away gives no values.
    if (!active())
        return;
    const QVariant value = component(mSensor, axis);
    if (port && value.isValid())
        port->put_if_changed(value);
}

void HostSensor::on_connections_changed() {
    bool wanted = false;
    for (const auto& p : mPorts)
        wanted = wanted || (p.output_port() && p.output_port()->is_connected());
    if (wanted == polling())
        return;
    if (!wanted) {
        disconnect(mPollConn);
        mPollConn = {};
        mSensor->stop();
        return;
    }
    mSensor->start();
    if (auto* engine = platform::Engine::instance())
        mPollConn = connect(engine, &platform::Engine::fixed_step, this, &HostSensor::poll);
}

void HostSensor::poll() {
    for (int axis = 0; axis < 3; ++axis)
        if (auto* p = mPorts[axis].output_port(); p && p->is_connected())
            read(axis);
}

} // namespace host_sensors_io_ports
