#include "host_sensors_io_ports/host_sensor.h"
#include "host_sensors_io_ports/host_sensors_io_ports.h"
#include "host_sensors_io_ports/sensors_module.h"
#include "platform/end.h"
#include "platform/meta.h"
#include "support/core_fixture.h"

#include <QAccelerometer>
#include <QGuiApplication>
#include <QSensorBackend>
#include <QSensorManager>
#include <QTest>

using namespace tuvi_test;
using host_sensors_io_ports::HostSensor;
using host_sensors_io_ports::HostSensorsIoPorts;

namespace {

// An accelerometer of the test: the vector it reports, how often it was started,
// and whether it refuses to start (a sensor that went away).
struct Device {
    QVector3D combined{0.5, -0.25, 9.5};
    QVector3D gravity{0.0, 0.0, 9.81};
    int starts = 0;
    bool gone = false;
    QList<class TestAccelerometer*> live;
};
Device gDevice;

class TestAccelerometer : public QSensorBackend {
  public:
    explicit TestAccelerometer(QSensor* sensor) : QSensorBackend(sensor) {
        setReading<QAccelerometerReading>(&mReading);
        addDataRate(60, 60);
        gDevice.live.append(this);
    }
    ~TestAccelerometer() override { gDevice.live.removeAll(this); }
    void start() override {
        ++gDevice.starts;
        if (gDevice.gone) {
            sensorStopped();
            return;
        }
        push();
    }
    void stop() override {}
    void push() {
        const bool g =
            static_cast<QAccelerometer*>(sensor())->accelerationMode() == QAccelerometer::Gravity;
        const QVector3D v = g ? gDevice.gravity : gDevice.combined;
        mReading.setX(v.x());
        mReading.setY(v.y());
        mReading.setZ(v.z());
        newReadingAvailable();
    }

  private:
    QAccelerometerReading mReading;
};

class Factory : public QSensorBackendFactory {
  public:
    QSensorBackend* createBackend(QSensor* sensor) override {
        return new TestAccelerometer(sensor);
    }
};
Factory gFactory;

const QString ACCEL = QStringLiteral("localhost/sensors/accelerometer");

struct World {
    World() {
        gDevice = Device{};
        fx.clear_log();
        module = qobject_cast<HostSensorsIoPorts*>(
            fx.core()->spawn_module(QStringLiteral("host_sensors_io_ports")));
    }
    data_router::OutputPort* out(const QString& path) const {
        return qobject_cast<data_router::OutputPort*>(fx.router()->get_output_port(path));
    }
    HostSensor* sensor(HostSensor::Kind kind) const { return module->sensors().value(int(kind)); }
    void push_all() {
        for (TestAccelerometer* b : std::as_const(gDevice.live))
            b->push();
    }

    CoreFixture fx{source_path(QStringLiteral("resources"))};
    HostSensorsIoPorts* module = nullptr;
};

} // namespace

class TstHostSensors : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void absent_sensors_publish_nothing();
    void read_runs_the_sensor_for_that_read_only();
    void connection_runs_and_polls();
    void gravity_is_its_own_vector();
    void sensor_gone_gives_no_values();
};

void TstHostSensors::initTestCase() {
    host_sensors_io_ports::register_scenes();
    QSensorManager::registerBackend(QAccelerometer::sensorType, "tuvi.test.accelerometer",
                                    &gFactory);
}

void TstHostSensors::absent_sensors_publish_nothing() {
    World w;
    QVERIFY(w.module);
    QObject* root = w.fx.router()->get_output_port(QStringLiteral("localhost/sensors"));
    QVERIFY(root);
    QStringList kinds;
    for (QObject* c : root->children())
        kinds << c->objectName();
    // This device has an accelerometer (which also gives gravity), no gyroscope or magnetometer.
    QCOMPARE(kinds, (QStringList{QStringLiteral("accelerometer"), QStringLiteral("gravity")}));
    QVERIFY(!w.sensor(HostSensor::Gyroscope)->published());
    QVERIFY(!w.sensor(HostSensor::Magnetometer)->published());
    QCOMPARE(w.sensor(HostSensor::Magnetometer)->sensor(), HostSensor::Magnetometer);
    QVERIFY(!platform::get_meta(root, QStringLiteral("icon32")).value<QImage>().isNull());
    for (const QString& kind : kinds) {
        QObject* node = w.fx.router()->get_output_port(QStringLiteral("localhost/sensors/") + kind);
        QVERIFY(!platform::get_meta(node, QStringLiteral("icon32")).value<QImage>().isNull());
        for (const QString& axis :
             {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}) {
            auto* p = w.out(QStringLiteral("localhost/sensors/") + kind + QLatin1Char('/') + axis);
            QVERIFY(p);
            QVERIFY(p->get_data().isNull());
        }
    }
    // Nothing asked the platform yet.
    QCOMPARE(gDevice.starts, 0);
    platform::end(w.module);
    QVERIFY(!w.fx.router()->get_output_port(QStringLiteral("localhost/sensors")));
}

void TstHostSensors::read_runs_the_sensor_for_that_read_only() {
    World w;
    QCOMPARE(w.out(ACCEL + QStringLiteral("/y"))->access_data().toDouble(), -0.25);
    QCOMPARE(gDevice.starts, 1);
    QVERIFY(!w.sensor(HostSensor::Accelerometer)->active());
    w.fx.engine().advance(1.0);
    QCOMPARE(gDevice.starts, 1);
}

void TstHostSensors::connection_runs_and_polls() {
    World w;
    auto* in = w.fx.router()->add_input_port(QStringLiteral("rec/x"));
    w.fx.router()->add_connection(QVariant(ACCEL + QStringLiteral("/x")),
                                  QVariant(QStringLiteral("rec/x")));
    HostSensor* s = w.sensor(HostSensor::Accelerometer);
    QVERIFY(s->polling());
    QVERIFY(s->active());
    w.fx.engine().step_frame();
    QCOMPARE(in->get_data().toDouble(), 0.5);
    gDevice.combined = {2.0, 0, 0};
    w.push_all();
    w.fx.engine().step_frame();
    QCOMPARE(in->get_data().toDouble(), 2.0);
    // Only connected ports are read.
    QVERIFY(w.out(ACCEL + QStringLiteral("/z"))->get_data().isNull());
    w.fx.router()->remove_connection(QVariant(ACCEL + QStringLiteral("/x")),
                                     QVariant(QStringLiteral("rec/x")));
    QVERIFY(!s->polling());
    QVERIFY(!s->active());
    gDevice.combined = {3.0, 0, 0};
    w.push_all();
    w.fx.engine().advance(0.5);
    QCOMPARE(w.out(ACCEL + QStringLiteral("/x"))->get_data().toDouble(), 2.0);
}

void TstHostSensors::gravity_is_its_own_vector() {
    World w;
    QCOMPARE(w.out(QStringLiteral("localhost/sensors/gravity/z"))->access_data().toDouble(),
             double(float(9.81)));
    QCOMPARE(w.out(QStringLiteral("localhost/sensors/gravity/x"))->access_data().toDouble(), 0.0);
    QCOMPARE(w.out(ACCEL + QStringLiteral("/z"))->access_data().toDouble(), 9.5);
}

void TstHostSensors::sensor_gone_gives_no_values() {
    World w;
    auto* in = w.fx.router()->add_input_port(QStringLiteral("rec/x"));
    w.fx.router()->add_connection(QVariant(ACCEL + QStringLiteral("/x")),
                                  QVariant(QStringLiteral("rec/x")));
    w.fx.engine().step_frame();
    QCOMPARE(in->get_data().toDouble(), 0.5);
    int changes = 0;
    connect(in, &data_router::InputPort::data_changed, this, [&changes] { ++changes; });
    // The device stops the sensor (it went away), with a changed last reading.
    gDevice.combined = {7.0, 0, 0};
    w.push_all();
    for (TestAccelerometer* b : std::as_const(gDevice.live))
        if (b->sensor()->isActive())
            QMetaObject::invokeMethod(
                b, [b] { b->sensorStopped(); }, Qt::DirectConnection);
    gDevice.gone = true;
    w.fx.engine().step_frame();
    QCOMPARE(changes, 0);
    // A reader of a port never read before gets nothing either.
    QVERIFY(w.out(ACCEL + QStringLiteral("/y"))->access_data().isNull());
    QCOMPARE(changes, 0);
    QVERIFY(w.fx.log_texts().isEmpty());
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    TstHostSensors tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_host_sensors.moc"
