// The connection's I/O ports: the prefix, every input port's bytes on the
// wire, the lazily built image with the cursor blended in, bell pulses, and
// the ports' life across errors and retries.
#include "orvel_vnc/connection_io_ports.h"
#include "tuvi/services/host_info_service.h"
#include "vnc_harness.h"
#include "vnc_input.h"

#include <QVector2D>

using orvel_vnc::ConnectionIoPorts;
using rfb_fake::u16;
using rfb_fake::u32;
using rfb_fake::u8;
using C = orvel_vnc::Connection;

namespace {
QByteArray pointer(int mask, int x, int y) {
    return vnc_test::pointer_msg(mask, x, y);
}
QByteArray key(bool down, quint32 keysym) {
    return vnc_test::key_msg(down, keysym);
}
QByteArray cut(const QByteArray& text) {
    return vnc_test::cut_msg(text);
}

// Records what reaches an input port connected to an output port.
struct Listener {
    data_router::InputPort* port = nullptr;
    QVariantList values;
    Listener(data_router::DataRouter* router, data_router::OutputPort* from, const QString& path) {
        port = router->add_input_port(path);
        QObject::connect(port, &data_router::InputPort::data_changed, port,
                         [this](const QVariant&, const QVariant& v) { values.append(v); });
        router->add_connection(from, port);
        values.clear(); // the value handed over on connecting
    }
};
} // namespace

class TstVncIoPorts : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        VncWorld::register_scenes();
        tuvi::services::register_scenes();
    }
    void prefix_data();
    void prefix();
    void ports_and_metadata();
    void input_ports_send_data();
    void input_ports_send();
    void image_is_built_lazily();
    void ports_follow_a_server_resize();
    void cursor_is_blended_at_the_pointer();
    void bell_pulses_and_cut_text();
    void ports_go_on_error_and_come_back_on_retry_data();
    void ports_go_on_error_and_come_back_on_retry();
};

void TstVncIoPorts::prefix_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("path"); // of the bell port
    QTest::newRow("desktop name word")
        << "10.1.2.3" << 5901 << QByteArray("workstation:1 (User)") << "workstation/rfb_1/bell";
    QTest::newRow("other port, no name")
        << "10.1.2.3" << 6100 << QByteArray() << "10.1.2.3/rfb__6100/bell";
    QTest::newRow("known host") << "127.0.0.1" << 5999 << QByteArray("box:3")
                                << "this device/rfb_99/bell";
    QTest::newRow("leading colon kept")
        << "10.1.2.3" << 5900 << QByteArray(":0 x") << "_0/rfb_0/bell";
    QTest::newRow("upper case") << "10.1.2.3" << 5905 << QByteArray("MyBox") << "mybox/rfb_5/bell";
    QTest::newRow("below the range") << "10.1.2.3" << 5899 << QByteArray("a") << "a/rfb__5899/bell";
    QTest::newRow("slash stays one level")
        << "10.1.2.3" << 5901 << QByteArray("tuvi/open(url)") << "tuvi_open(url)/rfb_1/bell";
}

void TstVncIoPorts::prefix() {
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QByteArray, name);
    QFETCH(QString, path);
    VncWorld w;
    w.spawn();
    w.establish(32, 16, name, address, port);
    QVERIFY2(w.fx.router()->get_output_port(path),
             qPrintable(w.m->io_ports()->get_output_port(QStringLiteral("bell"))->get_port_path()));
}

void TstVncIoPorts::ports_and_metadata() {
    VncWorld w;
    w.spawn();
    w.establish(320, 200, "desk");
    ConnectionIoPorts* io = w.m->io_ports();
    QCOMPARE(io->port_count(), 6 + 10 + 8);
    const QString prefix = QStringLiteral("desk/rfb_1/");
    const QList<std::pair<const char*, const char*>> outputs{{"bell", "bool"},
                                                             {"clipboard/text", "string"},
                                                             {"framebuffer/image", "image"},
                                                             {"framebuffer/width", "int"},
                                                             {"framebuffer/height", "int"},
                                                             {"framebuffer/size", "vec2"}};
    for (const auto& [n, t] : outputs) {
        const QString name = QLatin1String(n), type = QLatin1String(t);
        auto* p =
            qobject_cast<data_router::OutputPort*>(w.fx.router()->get_output_port(prefix + name));
        QVERIFY2(p, qPrintable(name));
        QCOMPARE(p, io->get_output_port(name));
        QCOMPARE(p->property("data_type").toString(), type);
        QCOMPARE(p->property("port_class").toString(), name);
    }
    auto out = [&](const char* name) {
        return io->get_output_port(QLatin1String(name))->get_data();
    };
    QCOMPARE(out("framebuffer/width"), QVariant(320));
    QCOMPARE(out("framebuffer/height"), QVariant(200));
    QCOMPARE(out("framebuffer/size").toPointF(), QPointF(320, 200));
    QCOMPARE(out("bell"), QVariant(QString()));
    QCOMPARE(out("clipboard/text"), QVariant(QString()));
    const QList<std::pair<const char*, const char*>> inputs{
        {"clipboard/text", "string"},
        {"keyboard/type_text(text)", "string"},
        {"keyboard/press_key(x11_keysym)", "string"},
        {"keyboard/release_key(x11_keysym)", "string"},
        {"pointer/pos/xy", "vec2"},
        {"pointer/pos/x", "number"},
        {"pointer/pos/y", "number"},
        {"pointer/speed/xy", "vec2"},
        {"pointer/speed/x", "number"},
        {"pointer/speed/y", "number"}};
    for (const auto& [n, t] : inputs) {
        const QString name = QLatin1String(n), type = QLatin1String(t);
        QString path = prefix + name;
        auto* p = w.fx.router()->get_input_port(path.replace(QLatin1Char(':'), QLatin1Char('_')));
        QVERIFY2(p, qPrintable(name));
        QCOMPARE(p->property("data_type").toString(), type);
    }
    for (int n = 1; n <= 8; ++n) {
        auto* p = w.fx.router()->get_input_port(
            prefix + QStringLiteral("pointer/buttons/%1/pressed").arg(n));
        QVERIFY(p);
        QCOMPARE(p->property("data_type").toString(), QStringLiteral("bool"));
        QCOMPARE(p->property("button_num").toInt(), n);
    }
}

void TstVncIoPorts::input_ports_send_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("bytes"); // after one pointer tick
    // The desktop is 200 x 100; the pointer starts at 0, 0.
    QTest::newRow("clipboard") << "clipboard/text" << QVariant(QStringLiteral("hi")) << cut("hi");
    QTest::newRow("clipboard, no value") << "clipboard/text" << QVariant() << cut("");
    QTest::newRow("type text") << "keyboard/type_text(text)" << QVariant(QStringLiteral("ab"))
                               << key(true, 'a') + key(false, 'a') + key(true, 'b') +
                                      key(false, 'b');
    QTest::newRow("type nothing") << "keyboard/type_text(text)" << QVariant() << QByteArray();
    QTest::newRow("press key") << "keyboard/press_key(x11_keysym)"
                               << QVariant(QStringLiteral("65293")) << key(true, 65293);
    QTest::newRow("press key, int")
        << "keyboard/press_key(x11_keysym)" << QVariant(97) << key(true, 97);
    QTest::newRow("press key, not a number")
        << "keyboard/press_key(x11_keysym)" << QVariant(QStringLiteral("12a")) << QByteArray();
    QTest::newRow("press key, no value")
        << "keyboard/press_key(x11_keysym)" << QVariant() << QByteArray();
    QTest::newRow("release key") << "keyboard/release_key(x11_keysym)"
                                 << QVariant(QStringLiteral("97")) << key(false, 97);
    QTest::newRow("pos xy vector")
        << "pointer/pos/xy" << QVariant(QPointF(0.5, 0.25)) << pointer(0, 100, 25);
    QTest::newRow("pos xy vector2d")
        << "pointer/pos/xy" << QVariant::fromValue(QVector2D(1, 1)) << pointer(0, 200, 100);
    QTest::newRow("pos xy text") << "pointer/pos/xy" << QVariant(QStringLiteral("30 40"))
                                 << pointer(0, 30, 40);
    QTest::newRow("pos xy text, empty word")
        << "pointer/pos/xy" << QVariant(QStringLiteral("30  40")) << pointer(0, 30, 0);
    QTest::newRow("pos xy text, one word")
        << "pointer/pos/xy" << QVariant(QStringLiteral("30")) << pointer(0, 30, 0);
    QTest::newRow("pos xy other") << "pointer/pos/xy" << QVariant(true) << QByteArray();
    QTest::newRow("pos x") << "pointer/pos/x" << QVariant(150) << pointer(0, 150, 0);
    QTest::newRow("pos y fraction") << "pointer/pos/y" << QVariant(0.5) << pointer(0, 0, 50);
    QTest::newRow("speed xy text runs")
        << "pointer/speed/xy" << QVariant(QStringLiteral(" 0.5   0.25 ")) << pointer(0, 10, 5);
    QTest::newRow("speed xy vector")
        << "pointer/speed/xy" << QVariant(QPointF(1, 0)) << pointer(0, 20, 0);
    QTest::newRow("speed x") << "pointer/speed/x" << QVariant(2.0) << pointer(0, 40, 0);
    QTest::newRow("speed y") << "pointer/speed/y" << QVariant(QStringLiteral("1"))
                             << pointer(0, 0, 20);
    QTest::newRow("button 1") << "pointer/buttons/1/pressed" << QVariant(true) << pointer(1, 0, 0);
    QTest::newRow("button 8") << "pointer/buttons/8/pressed" << QVariant(true)
                              << pointer(128, 0, 0);
}

void TstVncIoPorts::input_ports_send() {
    QFETCH(QString, port);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, bytes);
    VncWorld w;
    w.spawn();
    w.establish(200, 100, "desk");
    w.c()->pointer_step(); // the first tick sends the start position
    w.s->take_written();
    auto* in = w.m->io_ports()->get_input_port(port);
    QVERIFY(in);
    in->put_data(value);
    w.c()->pointer_step();
    QCOMPARE(w.s->take_written(), bytes);
}

void TstVncIoPorts::image_is_built_lazily() {
    VncWorld w;
    w.spawn();
    w.establish(16, 8, "desk");
    ConnectionIoPorts* io = w.m->io_ports();
    auto* image = io->get_output_port(QStringLiteral("framebuffer/image"));
    w.update({rfb_fake::solid_raw(0, 0, 16, 8, 0x336699)});
    w.update({rfb_fake::solid_raw(0, 0, 4, 4, 0x112233)});
    QCOMPARE(io->images_built(), 0); // nobody connected, nobody asked
    const QImage first = image->access_data().value<QImage>();
    QCOMPARE(io->images_built(), 1);
    QCOMPARE(first.size(), QSize(16, 8));
    QCOMPARE(first.pixel(0, 0), qRgb(0x11, 0x22, 0x33));
    QCOMPARE(first.pixel(15, 7), qRgb(0x33, 0x66, 0x99));
    // Asked again with nothing changed: the same value, no new image.
    QCOMPARE(image->access_data().value<QImage>(), first);
    QCOMPARE(io->images_built(), 1);
    // The pointer alone changes nothing.
    io->get_input_port(QStringLiteral("pointer/pos/x"))->put_data(5);
    w.c()->pointer_step();
    QCOMPARE(image->access_data().value<QImage>(), first);
    QCOMPARE(io->images_built(), 1);
    // With a connection each update puts a new image.
    Listener l(w.fx.router(), image, QStringLiteral("test/image"));
    w.update({rfb_fake::solid_raw(0, 0, 4, 4, 0xabcdef)});
    QCOMPARE(io->images_built(), 2);
    QCOMPARE(l.values.size(), 1);
    QCOMPARE(l.values[0].value<QImage>().pixel(1, 1), qRgb(0xab, 0xcd, 0xef));
    // The framebuffer is not changed by what is drawn into the port's copies.
    QCOMPARE(w.c()->get_desktop_fb()->get_image().pixel(1, 1), qRgb(0xab, 0xcd, 0xef));
}

// A server resize reaches the size ports at once and the image port with the
// update that carries it, at the new size.
void TstVncIoPorts::ports_follow_a_server_resize() {
    VncWorld w;
    w.spawn();
    w.establish(16, 8, "desk");
    ConnectionIoPorts* io = w.m->io_ports();
    auto out = [&](const char* name) { return io->get_output_port(QLatin1String(name)); };
    Listener width(w.fx.router(), out("framebuffer/width"), QStringLiteral("test/width"));
    Listener image(w.fx.router(), out("framebuffer/image"), QStringLiteral("test/image"));
    w.update(
        {rfb_fake::rect_header(0, 0, 40, 20, -223), rfb_fake::solid_raw(30, 10, 10, 10, 0x445566)});
    QCOMPARE(width.values, QVariantList{QVariant(40)});
    QCOMPARE(out("framebuffer/height")->get_data(), QVariant(20));
    QCOMPARE(out("framebuffer/size")->get_data().toPointF(), QPointF(40, 20));
    QCOMPARE(image.values.size(), 1);
    const QImage img = image.values[0].value<QImage>();
    QCOMPARE(img.size(), QSize(40, 20));
    QCOMPARE(img.pixel(39, 19), qRgb(0x44, 0x55, 0x66));
    QCOMPARE(img.pixel(0, 0), qRgb(0, 0, 0)); // not yet sent: black
}

void TstVncIoPorts::cursor_is_blended_at_the_pointer() {
    VncWorld w;
    w.spawn();
    w.establish(32, 16, "desk");
    auto* image = w.m->io_ports()->get_output_port(QStringLiteral("framebuffer/image"));
    w.update({rfb_fake::solid_raw(0, 0, 32, 16, 0x000000)});
    w.c()->set_pointer_pos_x(10);
    w.c()->set_pointer_pos_y(6);
    w.c()->pointer_step(); // sent: the image follows what the server was told
    // 8 x 4 cursor, hotspot (2, 1); mask 0x3c: columns 2..5 opaque.
    w.feed(rfb_fake::fb_update(1) + rfb_fake::cursor(2, 1, 8, 4, 0xff0000, 0x3c));
    const QImage img = image->access_data().value<QImage>();
    // Its opaque part starts at (2, 0) of the shape, placed at (10, 6) - (2, 1).
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 10 && x < 14 && y >= 5 && y < 9;
            QVERIFY2(img.pixel(x, y) == (inside ? qRgb(0xff, 0, 0) : qRgb(0, 0, 0)),
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
}

void TstVncIoPorts::bell_pulses_and_cut_text() {
    VncWorld w;
    w.spawn();
    w.establish();
    ConnectionIoPorts* io = w.m->io_ports();
    Listener bell(w.fx.router(), io->get_output_port(QStringLiteral("bell")),
                  QStringLiteral("test/bell"));
    Listener clip(w.fx.router(), io->get_output_port(QStringLiteral("clipboard/text")),
                  QStringLiteral("test/clip"));
    w.feed(rfb_fake::bell());
    QCOMPARE(bell.values, (QVariantList{true, false}));
    w.feed(rfb_fake::server_cut_text("from server") + rfb_fake::bell());
    QCOMPARE(clip.values, (QVariantList{QStringLiteral("from server")}));
    QCOMPARE(bell.values, (QVariantList{true, false, true, false}));
}

void TstVncIoPorts::ports_go_on_error_and_come_back_on_retry_data() {
    QTest::addColumn<bool>("stream_error");
    QTest::newRow("stream error") << true;
    QTest::newRow("protocol error") << false;
}

void TstVncIoPorts::ports_go_on_error_and_come_back_on_retry() {
    QFETCH(bool, stream_error);
    VncWorld w;
    w.spawn();
    w.establish(32, 16, "desk");
    const int count = w.m->io_ports()->port_count();
    QCOMPARE(w.vnc_ports(), count);
    if (stream_error) {
        w.s->status = orvel_vnc::RfbStream::STATUS_CONNECTED + 2;
        w.tick();
    } else {
        w.feed(u8(1)); // a colour map: not taken
    }
    QCOMPARE(w.c()->get_connection_state(), C::CS_ERROR);
    QCOMPARE(w.vnc_ports(), 0);
    QCOMPARE(w.m->io_ports()->port_count(), 0);
    QVERIFY(!w.fx.router()->get_output_port(QStringLiteral("desk/rfb_1/bell")));

    w.s->status = orvel_vnc::RfbStream::STATUS_CONNECTED;
    w.s->chunks.clear();
    w.establish(48, 16, "desk");
    QCOMPARE(w.vnc_ports(), count);
    QCOMPARE(w.m->io_ports()->get_output_port(QStringLiteral("framebuffer/width"))->get_data(),
             QVariant(48));
    QVERIFY(w.fx.router()->get_output_port(QStringLiteral("desk/rfb_1/bell")));
}

QTEST_MAIN(TstVncIoPorts)
#include "tst_vnc_io_ports.moc"
