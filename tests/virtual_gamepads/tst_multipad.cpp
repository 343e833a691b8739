#include "support/core_fixture.h"
#include "support/input_events.h"

#include "data_router/data_router.h"
#include "platform/meta.h"
#include "tuvi/lib/widget_contract.h"
#include "virtual_gamepads/multipad/multipad.h"
#include "virtual_gamepads/multipad/multipad_control.h"
#include "virtual_gamepads/multipad/multipad_icon.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>

using platform::InputEvent;
using tuvi_test::drag;
using tuvi_test::touch;
using virtual_gamepads::Multipad;
using virtual_gamepads::MultipadControl;
using virtual_gamepads::MultipadIcon;

Q_DECLARE_METATYPE(QList<QPointF>)

namespace {

// Records what a pad asks of its host.
class FakeHost : public tuvi::WidgetHostApi {
  public:
    bool enable_widget_frame_input(QObject* o) override {
        input.insert(o);
        return true;
    }
    bool disable_widget_frame_input(QObject* o) override {
        input.remove(o);
        return true;
    }
    void enable_overlay_draw(QObject* o) override { overlay.insert(o); }
    void disable_overlay_draw(QObject* o) override { overlay.remove(o); }
    void update_overlay_draw() override { ++overlay_updates; }
    QSet<QObject*> input;
    QSet<QObject*> overlay;
    int overlay_updates = 0;
};

const QList<QPointF> RECT{{5, 5}, {95, 5}, {95, 95}, {5, 95}};

QVariantMap stick(int radius, int threshold) {
    return {
        {QStringLiteral("mode"), QStringLiteral("stick")},
        {QStringLiteral("stick_config"), QVariantMap{{QStringLiteral("radius"), radius},
                                                     {QStringLiteral("threshold"), threshold}}}};
}
QVariantMap dpad(int radius, int threshold) {
    return {{QStringLiteral("mode"), QStringLiteral("dpad")},
            {QStringLiteral("dpad_config"), QVariantMap{{QStringLiteral("radius"), radius},
                                                        {QStringLiteral("threshold"), threshold}}}};
}
QVariantMap button() {
    return {{QStringLiteral("mode"), QStringLiteral("button")}};
}
QVariantMap trigger() {
    return {{QStringLiteral("mode"), QStringLiteral("trigger")}};
}

// A widget root with a host and a port prefix, holding one pad.
struct PadFixture {
    explicit PadFixture(const QVariantMap& config, const QList<QPointF>& polygon = RECT,
                        const QString& group = {}) {
        root.resize(200, 200);
        tuvi::set_widget_meta(&root, tuvi::widget_meta::PREFIX, QStringLiteral("w/"));
        tuvi::set_widget_meta(&root, tuvi::widget_meta::HOST_API, tuvi::object_value(&host));
        pad = new Multipad(&root);
        tuvi::set_widget_meta(pad, tuvi::widget_meta::PREFIX, QStringLiteral("w/"));
        tuvi::set_widget_meta(pad, tuvi::widget_meta::HOST_API, tuvi::object_value(&host));
        pad->setGeometry(root.rect());
        pad->set_port_group(group);
        pad->ready();
        pad->set_polygon(polygon);
        pad->load_touchpad_config(config);
        pad->turn_on();
    }
    QVariant value(const QString& name) const {
        auto* port = qobject_cast<data_router::OutputPort*>(
            world.router()->get_output_port(QStringLiteral("w/") + name));
        return port ? port->get_data() : QVariant(QStringLiteral("no port"));
    }
    void set(const QString& name, const QVariant& v) {
        qobject_cast<data_router::OutputPort*>(
            world.router()->get_output_port(QStringLiteral("w/") + name))
            ->put_data(v);
    }
    tuvi_test::CoreFixture world;
    FakeHost host;
    QWidget root;
    Multipad* pad;
};

QPointF at_bearing(QPointF from, qreal degrees, qreal distance) {
    const qreal r = degrees * M_PI / 180;
    return from + distance * QPointF(std::sin(r), -std::cos(r));
}

} // namespace

class TestMultipad : public QObject {
    Q_OBJECT
  private slots:
    void point_test_data();
    void point_test();
    void diagonal_belongs_to_one_pad();
    void centre_of_rectangle_and_triangle();
    void stick_follows_finger_and_floats();
    void stick_dead_zone();
    void dpad_direction_data();
    void dpad_direction();
    void dpad_drags_data();
    void dpad_drags();
    void trigger_follows_the_finger_data();
    void trigger_follows_the_finger();
    void button_press_release_and_leaving();
    void release_zeroes_every_vector_port_data();
    void release_zeroes_every_vector_port();
    void press_outside_refreshes_but_takes_nothing();
    void second_finger_takes_over();
    void mouse_events_are_finger_zero();
    void ports_per_mode_and_group();
    void ports_go_with_the_pad();
    void host_calls();
    void degenerate_pad_takes_no_touch();
    void gizmo_drawn_on_overlay();
    void frame_drawn_inside_polygon();
    void icon_size_data();
    void icon_size();
    void icon_glyphs_and_fallback();
};

void TestMultipad::point_test_data() {
    QTest::addColumn<QList<QPointF>>("polygon");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");
    QTest::newRow("centre") << RECT << QPointF() << QPointF(50, 50) << true;
    QTest::newRow("left boundary") << RECT << QPointF() << QPointF(5, 50) << false;
    QTest::newRow("top boundary") << RECT << QPointF() << QPointF(50, 5) << false;
    QTest::newRow("right boundary") << RECT << QPointF() << QPointF(95, 50) << true;
    QTest::newRow("bottom boundary") << RECT << QPointF() << QPointF(50, 95) << true;
    QTest::newRow("outside right") << RECT << QPointF() << QPointF(95.01, 50) << false;
    QTest::newRow("outside below") << RECT << QPointF() << QPointF(50, 95.01) << false;
    QTest::newRow("far away") << RECT << QPointF() << QPointF(-1000, -1000) << false;
    QTest::newRow("pad position added") << RECT << QPointF(100, 0) << QPointF(150, 50) << true;
    QTest::newRow("pad position, old place") << RECT << QPointF(100, 0) << QPointF(50, 50) << false;
    const QList<QPointF> lower{{5, 95}, {5, 5}, {195, 95}};
    const QList<QPointF> upper{{195, 5}, {195, 95}, {5, 5}};
    QTest::newRow("lower-left triangle, (50,50)") << lower << QPointF() << QPointF(50, 50) << true;
    QTest::newRow("upper-right triangle, (50,50)")
        << upper << QPointF() << QPointF(50, 50) << false;
    QTest::newRow("lower-left triangle, on the diagonal")
        << lower << QPointF() << QPointF(100, 50) << true;
    QTest::newRow("upper-right triangle, on the diagonal")
        << upper << QPointF() << QPointF(100, 50) << false;
    QTest::newRow("upper-right triangle, above the diagonal")
        << upper << QPointF() << QPointF(150, 30) << true;
    const QList<QPointF> ell{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    QTest::newRow("L-shape arm") << ell << QPointF() << QPointF(5, 15) << true;
    QTest::newRow("L-shape notch") << ell << QPointF() << QPointF(15, 15) << false;
}

void TestMultipad::point_test() {
    QFETCH(QList<QPointF>, polygon);
    QFETCH(QPointF, offset);
    QFETCH(QPointF, point);
    QFETCH(bool, inside);
    QWidget parent;
    parent.resize(400, 400);
    Multipad pad(&parent);
    pad.move(offset.toPoint());
    pad.set_polygon(polygon);
    QCOMPARE(pad.has_point(point), inside);
}

void TestMultipad::diagonal_belongs_to_one_pad() {
    const QList<QSize> sizes{{200, 100}, {100, 200}, {333, 77}, {480, 800}, {7919, 104}};
    for (const QSize& s : sizes) {
        const qreal w = s.width(), h = s.height(), m = 5;
        Multipad lower, upper;
        lower.set_polygon({{m, h - m}, {m, m}, {w - m, h - m}});
        upper.set_polygon({{w - m, m}, {w - m, h - m}, {m, m}});
        for (int k = 1; k < 200; ++k) {
            const qreal t = k / 200.0;
            const QPointF on(m + t * (w - 2 * m), m + t * (h - 2 * m));
            QVERIFY2(lower.has_point(on) != upper.has_point(on),
                     qPrintable(QStringLiteral("%1x%2 at %3").arg(w).arg(h).arg(t)));
        }
    }
}

void TestMultipad::centre_of_rectangle_and_triangle() {
    Multipad pad;
    pad.set_polygon(RECT);
    QCOMPARE(pad.get_center(), QPointF(50, 50));
    // Right triangle with legs 90: the incenter is r = 90 - 90/sqrt(2)... from the corner.
    pad.set_polygon({{5, 95}, {5, 5}, {95, 95}});
    const qreal r = (90 + 90 - 90 * std::sqrt(2.0)) / 2;
    QVERIFY(std::abs(pad.get_center().x() - (5 + r)) < 1e-9);
    QVERIFY(std::abs(pad.get_center().y() - (95 - r)) < 1e-9);
    QVERIFY(std::abs(pad.centroid().x() - 35) < 1e-9);
    QVERIFY(std::abs(pad.centroid().y() - 65) < 1e-9);
}

void TestMultipad::stick_follows_finger_and_floats() {
    PadFixture f(stick(32, 0));
    f.pad->_widget_frame_input(touch({50, 50}, true));
    QCOMPARE(f.value(QStringLiteral("pressed")), QVariant(true));
    QCOMPARE(f.value(QStringLiteral("x_percent")).toDouble(), 0.0);
    f.pad->_widget_frame_input(drag({66, 50}));
    QCOMPARE(f.value(QStringLiteral("x_percent")).toDouble(), 0.5);
    QCOMPARE(f.value(QStringLiteral("x_pixels")).toDouble(), 16.0);
    QCOMPARE(f.value(QStringLiteral("y_percent")).toDouble(), 0.0);
    f.pad->_widget_frame_input(drag({114, 50}));
    QCOMPARE(f.value(QStringLiteral("x_percent")).toDouble(), 1.0);
    QCOMPARE(f.value(QStringLiteral("x_pixels")).toDouble(), 32.0);
    QCOMPARE(f.pad->gizmo_center(), QPointF(82, 50));
    // Back toward the moved centre, and down: y grows downward.
    f.pad->_widget_frame_input(drag({82, 66}));
    QCOMPARE(f.value(QStringLiteral("x_percent")).toDouble(), 0.0);
    QCOMPARE(f.value(QStringLiteral("y_percent")).toDouble(), 0.5);
    QCOMPARE(f.value(QStringLiteral("y_pixels")).toDouble(), 16.0);
    // The stick keeps following a finger outside the polygon.
    QCOMPARE(f.pad->gizmo_center(), QPointF(82, 50));
    f.pad->_widget_frame_input(drag({300, 50}));
    QCOMPARE(f.value(QStringLiteral("x_percent")).toDouble(), 1.0);
    QCOMPARE(f.value(QStringLiteral("y_percent")).toDouble(), 0.0);
    QCOMPARE(f.pad->gizmo_center(), QPointF(268, 50));
}

void TestMultipad::stick_dead_zone() {
    PadFixture f(stick(32, 10));
    f.pad->_widget_frame_input(touch({50, 50}, true));
    f.pad->_widget_frame_input(drag({50, 40}));
    QCOMPARE(f.value(QStringLiteral("y_percent")).toDouble(), 0.0);
    QCOMPARE(f.value(QStringLiteral("y_pixels")).toDouble(), 0.0);
    f.pad->_widget_frame_input(drag({50, 39}));
    QCOMPARE(f.value(QStringLiteral("y_percent")).toDouble(), -11.0 / 32);
    QCOMPARE(f.value(QStringLiteral("y_pixels")).toDouble(), -11.0);
}

void TestMultipad::dpad_direction_data() {
    QTest::addColumn<double>("bearing");
    QTest::addColumn<QPointF>("vec");
    QTest::newRow("up") << 0.0 << QPointF(0, -1);
    QTest::newRow("20") << 20.0 << QPointF(0, -1);
    QTest::newRow("22.5 exactly") << 22.5 << QPointF(0, -1);
    QTest::newRow("22.6") << 22.6 << QPointF(1, -1);
    QTest::newRow("67.5 exactly") << 67.5 << QPointF(1, -1);
    QTest::newRow("right") << 90.0 << QPointF(1, 0);
    QTest::newRow("down-right") << 135.0 << QPointF(1, 1);
    QTest::newRow("down") << 180.0 << QPointF(0, 1);
    QTest::newRow("down-left") << 225.0 << QPointF(-1, 1);
    QTest::newRow("left") << 270.0 << QPointF(-1, 0);
    QTest::newRow("290") << 290.0 << QPointF(-1, 0);
    QTest::newRow("292.5 exactly") << 292.5 << QPointF(-1, 0);
    QTest::newRow("300") << 300.0 << QPointF(-1, -1);
    QTest::newRow("337.5 exactly") << 337.5 << QPointF(-1, -1);
    QTest::newRow("337.6") << 337.6 << QPointF(0, -1);
    QTest::newRow("340") << 340.0 << QPointF(0, -1);
    QTest::newRow("360") << 360.0 << QPointF(0, -1);
}

void TestMultipad::dpad_direction() {
    QFETCH(double, bearing);
    QFETCH(QPointF, vec);
    QCOMPARE(virtual_gamepads::dpad_direction(bearing), vec);
}

void TestMultipad::dpad_drags_data() {
    QTest::addColumn<double>("bearing");
    QTest::addColumn<double>("distance");
    QTest::addColumn<QPointF>("vec");
    QTest::newRow("8 px: dead zone") << 90.0 << 8.0 << QPointF(0, 0);
    QTest::newRow("10 px: dead zone") << 90.0 << 10.0 << QPointF(0, 0);
    QTest::newRow("bearing 20") << 20.0 << 20.0 << QPointF(0, -1);
    QTest::newRow("bearing 290") << 290.0 << 20.0 << QPointF(-1, 0);
    QTest::newRow("bearing 300") << 300.0 << 20.0 << QPointF(-1, -1);
    QTest::newRow("bearing 340") << 340.0 << 20.0 << QPointF(0, -1);
    QTest::newRow("right, beyond the radius") << 90.0 << 80.0 << QPointF(1, 0);
    QTest::newRow("down-right") << 135.0 << 20.0 << QPointF(1, 1);
    QTest::newRow("down") << 180.0 << 20.0 << QPointF(0, 1);
    QTest::newRow("down-left") << 225.0 << 20.0 << QPointF(-1, 1);
}

void TestMultipad::dpad_drags() {
    QFETCH(double, bearing);
    QFETCH(double, distance);
    QFETCH(QPointF, vec);
    PadFixture f(dpad(32, 10));
    f.pad->_widget_frame_input(touch({50, 50}, true));
    f.pad->_widget_frame_input(drag(at_bearing({50, 50}, bearing, distance)));
    QCOMPARE(f.pad->get_vec(), vec);
    QCOMPARE(f.value(QStringLiteral("x")).toDouble(), vec.x());
    QCOMPARE(f.value(QStringLiteral("y")).toDouble(), vec.y());
    // One boolean per direction, two of them on a diagonal.
    QCOMPARE(f.value(QStringLiteral("up")), QVariant(vec.y() < 0));
    QCOMPARE(f.value(QStringLiteral("down")), QVariant(vec.y() > 0));
    QCOMPARE(f.value(QStringLiteral("left")), QVariant(vec.x() < 0));
    QCOMPARE(f.value(QStringLiteral("right")), QVariant(vec.x() > 0));
}

void TestMultipad::trigger_follows_the_finger_data() {
    // RECT's frame runs from y 10 to y 90 (5 px inside the polygon).
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("press at the bottom, drag to the top")
        << QList<QPointF>{{50, 90}, {50, 50}, {50, 10}} << QList<double>{0, 0.5, 1};
    QTest::newRow("press at a quarter from the top")
        << QList<QPointF>{{50, 30}} << QList<double>{0.75};
    QTest::newRow("beyond the pad clamps to 0..1")
        << QList<QPointF>{{50, 70}, {50, -40}, {150, 300}} << QList<double>{0.25, 1, 0};
}

void TestMultipad::trigger_follows_the_finger() {
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<double>, values);
    PadFixture f(trigger());
    QCOMPARE(f.pad->radius, 16);
    f.pad->_widget_frame_input(touch(points.first(), true));
    QCOMPARE(f.value(QStringLiteral("pressed")), QVariant(true));
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i > 0)
            f.pad->_widget_frame_input(drag(points[i]));
        QCOMPARE(f.value(QStringLiteral("value")).toDouble(), values[i]);
        QCOMPARE(f.pad->trigger_value(), values[i]);
    }
    f.pad->_widget_frame_input(touch(points.last(), false));
    QCOMPARE(f.value(QStringLiteral("value")).toDouble(), 0.0);
    QCOMPARE(f.value(QStringLiteral("pressed")), QVariant(false));
}

void TestMultipad::button_press_release_and_leaving() {
    PadFixture f(button());
    QCOMPARE(f.pad->radius, 16);
    QCOMPARE(f.pad->threshold, 0);
    QVERIFY(f.value(QStringLiteral("pressed")).isNull());
    f.pad->_widget_frame_input(touch({50, 50}, true));
    QCOMPARE(f.value(QStringLiteral("pressed")), QVariant(true));
    QVERIFY(f.pad->is_active());
    f.pad->_widget_frame_input(drag({150, 150}));
    QCOMPARE(f.value(QStringLiteral("pressed")), QVariant(true));
    QVERIFY(f.pad->is_active());
    f.pad->_widget_frame_input(touch({150, 150}, false));
    QCOMPARE(f.value(QStringLiteral("pressed")), QVariant(false));
    QVERIFY(!f.pad->is_active());
    QCOMPARE(f.pad->get_vec(), QPointF());
}

void TestMultipad::release_zeroes_every_vector_port_data() {
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<QStringList>("ports");
    QTest::newRow("stick") << stick(32, 0)
                           << QStringList{QStringLiteral("x_percent"), QStringLiteral("y_percent"),
                                          QStringLiteral("x_pixels"), QStringLiteral("y_pixels")};
    QTest::newRow("stick with dead zone")
        << stick(32, 5)
        << QStringList{QStringLiteral("x_percent"), QStringLiteral("y_percent"),
                       QStringLiteral("x_pixels"), QStringLiteral("y_pixels")};
    QTest::newRow("dpad") << dpad(32, 10) << QStringList{QStringLiteral("x"), QStringLiteral("y")};
}

void TestMultipad::release_zeroes_every_vector_port() {
    QFETCH(QVariantMap, config);
    QFETCH(QStringList, ports);
    PadFixture f(config);
    f.pad->_widget_frame_input(touch({50, 50}, true));
    f.pad->_widget_frame_input(drag({70, 30}));
    for (const QString& p : ports)
        QVERIFY2(f.value(p).toDouble() != 0, qPrintable(p));
    f.pad->_widget_frame_input(touch({70, 30}, false));
    for (const QString& p : ports) {
        QCOMPARE(f.value(p).typeId(), QMetaType::Double);
        QCOMPARE(f.value(p).toDouble(), 0.0);
    }
    QCOMPARE(f.value(QStringLiteral("pressed")), QVariant(false));
}

void TestMultipad::press_outside_refreshes_but_takes_nothing() {
    PadFixture f(stick(32, 0));
    f.set(QStringLiteral("x_percent"), 7.0);
    f.set(QStringLiteral("pressed"), QStringLiteral("untouched"));
    f.pad->_widget_frame_input(touch({150, 150}, true));
    QVERIFY(!f.pad->is_active());
    QCOMPARE(f.value(QStringLiteral("pressed")), QVariant(QStringLiteral("untouched")));
    QCOMPARE(f.value(QStringLiteral("x_percent")), QVariant(0.0));
    QVERIFY(f.host.overlay.isEmpty());
}

void TestMultipad::second_finger_takes_over() {
    PadFixture f(stick(32, 0));
    f.pad->_widget_frame_input(touch({50, 50}, true, 0));
    f.pad->_widget_frame_input(touch({20, 20}, true, 3));
    QCOMPARE(f.pad->finger(), 3);
    // The first finger's moves and release are no longer the pad's.
    f.pad->_widget_frame_input(drag({90, 90}, 0));
    QCOMPARE(f.pad->gizmo_target(), QPointF(20, 20));
    f.pad->_widget_frame_input(touch({90, 90}, false, 0));
    QVERIFY(f.pad->is_active());
    QCOMPARE(f.value(QStringLiteral("pressed")), QVariant(true));
    f.pad->_widget_frame_input(drag({36, 20}, 3));
    QCOMPARE(f.value(QStringLiteral("x_percent")).toDouble(), 0.5);
    f.pad->_widget_frame_input(touch({36, 20}, false, 3));
    QVERIFY(!f.pad->is_active());
}

void TestMultipad::mouse_events_are_finger_zero() {
    PadFixture f(stick(32, 0));
    InputEvent press;
    press.kind = InputEvent::MouseButton;
    press.index = 5; // not looked at for mouse events
    press.position = {50, 50};
    press.pressed = true;
    press.button_index = 1;
    f.pad->_widget_frame_input(press);
    QCOMPARE(f.pad->finger(), 0);
    InputEvent move;
    move.kind = InputEvent::MouseMotion;
    move.position = {58, 50};
    f.pad->_widget_frame_input(move);
    QCOMPARE(f.value(QStringLiteral("x_percent")).toDouble(), 0.25);
    InputEvent key;
    key.kind = InputEvent::Key;
    key.pressed = true;
    f.pad->_widget_frame_input(key);
    QCOMPARE(f.value(QStringLiteral("x_percent")).toDouble(), 0.25);
    press.pressed = false;
    f.pad->_widget_frame_input(press);
    QVERIFY(!f.pad->is_active());
}

void TestMultipad::ports_per_mode_and_group() {
    {
        PadFixture f(stick(32, 0));
        QCOMPARE(f.pad->port_paths(),
                 (QStringList{QStringLiteral("w/x_percent"), QStringLiteral("w/y_percent"),
                              QStringLiteral("w/x_pixels"), QStringLiteral("w/y_pixels"),
                              QStringLiteral("w/pressed")}));
        f.pad->load_touchpad_config(dpad(32, 10));
        QCOMPARE(f.pad->port_paths(),
                 (QStringList{QStringLiteral("w/x"), QStringLiteral("w/y"), QStringLiteral("w/up"),
                              QStringLiteral("w/down"), QStringLiteral("w/left"),
                              QStringLiteral("w/right"), QStringLiteral("w/pressed")}));
        f.pad->load_touchpad_config(trigger());
        QCOMPARE(f.pad->mode(), Multipad::Trigger);
        QCOMPARE(f.pad->port_paths(),
                 (QStringList{QStringLiteral("w/value"), QStringLiteral("w/pressed")}));
        QVERIFY(!f.world.router()->has_output_port(QStringLiteral("w/x_percent")));
        f.pad->load_touchpad_config({{QStringLiteral("mode"), QStringLiteral("other")}});
        QCOMPARE(f.pad->mode(), Multipad::Button);
        QCOMPARE(f.pad->port_paths(), QStringList{QStringLiteral("w/pressed")});
    }
    PadFixture second(button(), RECT, QStringLiteral("pad2"));
    QCOMPARE(second.pad->port_paths(), QStringList{QStringLiteral("w/pad2/pressed")});
}

void TestMultipad::ports_go_with_the_pad() {
    PadFixture f(stick(32, 0));
    QVERIFY(f.world.router()->has_output_port(QStringLiteral("w/pressed")));
    f.pad->_widget_frame_input(touch({50, 50}, true));
    QVERIFY(f.host.overlay.contains(f.pad));
    delete f.pad;
    QVERIFY(!f.world.router()->has_output_port(QStringLiteral("w/pressed")));
    QVERIFY(!f.world.router()->has_output_port(QStringLiteral("w/x_percent")));
    QVERIFY(f.host.overlay.isEmpty());
}

void TestMultipad::host_calls() {
    PadFixture f(stick(32, 0));
    QVERIFY(f.pad->is_on());
    QVERIFY(f.host.input.contains(f.pad));
    f.pad->_widget_frame_input(touch({50, 50}, true));
    QVERIFY(f.host.overlay.contains(f.pad));
    f.pad->_widget_frame_input(drag({60, 50}));
    f.pad->_widget_frame_input(drag({200, 200}, 4)); // another finger's drag
    QCOMPARE(f.host.overlay_updates, 3);
    f.pad->_widget_frame_input(touch({60, 50}, false));
    QVERIFY(f.host.overlay.isEmpty());
    f.pad->_widget_frame_input(touch({50, 50}, true));
    f.pad->turn_off();
    QVERIFY(!f.pad->is_on());
    QVERIFY(f.host.input.isEmpty());
    QVERIFY(f.host.overlay.isEmpty());
}

void TestMultipad::degenerate_pad_takes_no_touch() {
    const QList<QList<QPointF>> polygons{
        {{5, 5}, {5, 5}, {95, 95}},       // zero-length edge
        {{0, 0}, {8, 0}, {8, 8}, {0, 8}}, // too small for the frame
        {{5, 5}, {95, 5}}};               // two points
    for (const QList<QPointF>& poly : polygons) {
        PadFixture f(stick(32, 0), poly);
        QVERIFY(f.pad->frame_vertices().isEmpty());
        f.pad->_widget_frame_input(touch({6, 4}, true));
        f.pad->_widget_frame_input(touch({4, 4}, true));
        QVERIFY(!f.pad->is_active());
        QCOMPARE(f.value(QStringLiteral("x_percent")), QVariant(0.0));
        const QPointF c = f.pad->get_center();
        QVERIFY(std::isfinite(c.x()) && std::isfinite(c.y()));
    }
}

void TestMultipad::gizmo_drawn_on_overlay() {
    PadFixture f(dpad(32, 10));
    QImage img(200, 200, QImage::Format_ARGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        f.pad->_overlay_draw(&p); // not held: nothing
    }
    QCOMPARE(img.pixel(50, 50), qRgb(0, 0, 0));
    f.pad->_widget_frame_input(touch({90, 90}, true));
    f.pad->_widget_frame_input(drag({90, 150}));
    QCOMPARE(f.pad->gizmo_center(), QPointF(90, 118));
    {
        QPainter p(&img);
        f.pad->_overlay_draw(&p);
    }
    // Knob (white) at the limited target, inner fill (blue) inside the ring,
    // the ring (white) at the radius, the pad centre's line outside.
    QCOMPARE(img.pixel(90, 150), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(90 - 20, 118), qRgb(0, 0, 255));
    QCOMPARE(img.pixel(90 - 31, 118), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(90 + 40, 118), qRgb(0, 0, 0));
    QCOMPARE(img.pixel(62, 70), qRgb(0, 0, 255)); // on the line to the pad centre (50, 50)
}

void TestMultipad::frame_drawn_inside_polygon() {
    PadFixture f(button());
    f.root.show();
    QImage img(200, 200, QImage::Format_ARGB32);
    img.fill(Qt::black);
    f.pad->render(&img, {}, {}, QWidget::DrawChildren);
    // Outline on the frame 5 px inside, nothing on the polygon's own edge.
    QCOMPARE(qBlue(img.pixel(50, 10)), 128);
    QCOMPARE(img.pixel(50, 5), qRgb(0, 0, 0));
    QVERIFY(qBlue(img.pixel(50, 50)) > 0); // the half-transparent fill
    f.pad->turn_off();
    img.fill(Qt::black);
    f.pad->render(&img, {}, {}, QWidget::DrawChildren);
    QCOMPARE(img.pixel(50, 10), qRgb(77, 77, 77));
    QCOMPARE(img.pixel(50, 50), qRgb(0, 0, 0));
}

void TestMultipad::icon_size_data() {
    QTest::addColumn<QList<QPointF>>("polygon");
    QTest::addColumn<int>("size");
    QTest::newRow("200x100, one pad") << QList<QPointF>{{5, 5}, {195, 5}, {195, 95}, {5, 95}} << 75;
    QTest::newRow("200x100, lower triangle") << QList<QPointF>{{5, 95}, {5, 5}, {195, 95}} << 40;
    QTest::newRow("200x100, upper triangle") << QList<QPointF>{{195, 5}, {195, 95}, {5, 5}} << 40;
    QTest::newRow("rounded down") << QList<QPointF>{{0, 0}, {50.7, 0}, {50.7, 70}, {0, 70}} << 40;
    QTest::newRow("tiny: at least 6") << QList<QPointF>{{5, 5}, {15, 5}, {15, 15}, {5, 15}} << 6;
}

void TestMultipad::icon_size() {
    QFETCH(QList<QPointF>, polygon);
    QFETCH(int, size);
    QWidget root;
    auto* c = new MultipadControl(&root);
    c->setGeometry(0, 0, 200, 100);
    c->set_polygon(polygon);
    QCOMPARE(c->icon_size(), size);
    QCOMPARE(c->icon()->size(), QSize(size, size));
    QCOMPARE(c->icon()->font().pixelSize(), size);
    const QPointF centre = c->multipad()->get_center();
    QVERIFY(std::abs(c->icon()->x() + size / 2.0 - centre.x()) <= 0.5);
    QVERIFY(std::abs(c->icon()->y() + size / 2.0 - centre.y()) <= 0.5);
}

void TestMultipad::icon_glyphs_and_fallback() {
    QWidget root;
    auto* c = new MultipadControl(&root);
    c->setGeometry(0, 0, 200, 100);
    c->set_polygon({{5, 5}, {195, 5}, {195, 95}, {5, 95}});
    const QList<QPair<QVariantMap, char16_t>> cases{{stick(32, 0), MultipadIcon::GLYPH_STICK},
                                                    {dpad(32, 10), MultipadIcon::GLYPH_DPAD},
                                                    {button(), MultipadIcon::GLYPH_BUTTON}};
    for (const auto& [config, glyph] : cases) {
        c->load_touchpad_config(config);
        QCOMPARE(c->icon()->glyph(), glyph);
        QCOMPARE(c->icon()->text(), QString(QChar(glyph)));
    }
    // Each label has a font of its own.
    auto* other = new MultipadControl(&root);
    other->setGeometry(0, 0, 20, 20);
    other->set_polygon({{5, 5}, {15, 5}, {15, 15}, {5, 15}});
    QCOMPARE(c->icon()->font().pixelSize(), 75);
    QCOMPARE(other->icon()->font().pixelSize(), 6);

    auto lit = [](MultipadIcon* icon) {
        QImage img(icon->size(), QImage::Format_ARGB32);
        img.fill(Qt::black);
        icon->render(&img);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixel(x, y) != qRgb(0, 0, 0);
        return n;
    };
    root.show();
    if (!MultipadIcon::icon_font_family().isEmpty()) {
        QVERIFY(c->icon()->uses_font());
        QVERIFY(c->icon()->font().family() == MultipadIcon::icon_font_family());
        QVERIFY(lit(c->icon()) > 200);
    } else {
        qWarning("icon font missing: only the drawn shapes are checked");
    }
    c->icon()->set_font_family({});
    QVERIFY(!c->icon()->uses_font());
    for (const auto& [config, glyph] : cases) {
        c->load_touchpad_config(config);
        QVERIFY2(lit(c->icon()) > 200, qPrintable(QString::number(int(glyph), 16)));
    }
}

QTEST_MAIN(TestMultipad)
#include "tst_multipad.moc"
