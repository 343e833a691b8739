#pragma once

#include "../fakes/rfb_fake_server.h"
#include "../fakes/rfb_fake_stream.h"
#include "orvel_vnc/connection.h"
#include "orvel_vnc/orvel_vnc.h"
#include "orvel_vnc/orvel_vnc_module.h"
#include "support/core_fixture.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/tuvi.h"

#include <QPointer>
#include <QtTest>

// A test world with the repository's resources and one VNC module whose
// connection runs on a fake stream; feed() hands the client one chunk of
// server bytes and runs a read tick.
struct VncWorld {
    using C = orvel_vnc::Connection;
    static constexpr int CHALLENGE_BYTES = 16;

    tuvi_test::CoreFixture fx{tuvi_test::source_path(QStringLiteral("resources"))};
    std::shared_ptr<rfb_fake::StreamState> s = std::make_shared<rfb_fake::StreamState>();
    QPointer<orvel_vnc::OrvelVncModule> m;

    static void register_scenes() {
        tuvi::register_scenes();
        orvel_vnc::register_scenes();
    }

    VncWorld() { fx.clear_log(); }

    // Adopts a module spawned elsewhere (a URL): its connection gets the fake stream.
    orvel_vnc::OrvelVncModule* adopt(QObject* module) {
        m = qobject_cast<orvel_vnc::OrvelVncModule*>(module);
        if (m)
            m->connection()->set_stream_factory(
                [st = s] { return std::make_unique<rfb_fake::FakeStream>(st); });
        return m;
    }
    orvel_vnc::OrvelVncModule* spawn(const QString& name = QStringLiteral("orvel_vnc")) {
        return adopt(fx.core()->spawn_module(name));
    }
    C* c() const { return m ? m->connection() : nullptr; }
    void tick() {
        if (m)
            m->connection()->read_step();
    }
    void feed(const QByteArray& b) {
        s->push(b);
        tick();
    }
    void open(const QString& address = QStringLiteral("10.1.2.3"), int port = 5901) {
        m->connect_to_server(address, port);
        tick();
    }
    // Version 3.8 with VNC Authentication, up to the password prompt.
    void to_password() {
        feed("RFB 003.008\n");
        feed(rfb_fake::u8(1) + rfb_fake::u8(2));
    }
    // After the password: the challenge, the result and ServerInit.
    void finish_auth(int w, int h, const QByteArray& name) {
        feed(QByteArray(CHALLENGE_BYTES, '\x5a'));
        feed(rfb_fake::u32(0));
        feed(rfb_fake::server_init(w, h, name));
    }
    // Version 3.8 with None up to the server messages.
    void establish(int w = 64, int h = 48, const QByteArray& name = "desk",
                   const QString& address = QStringLiteral("10.1.2.3"), int port = 5901) {
        open(address, port);
        feed("RFB 003.008\n");
        feed(rfb_fake::u8(1) + rfb_fake::u8(1));
        feed(rfb_fake::u32(0));
        feed(rfb_fake::server_init(w, h, name));
        QCOMPARE(c()->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
        s->take_written();
    }
    // One framebuffer update with these rectangles.
    void update(const QList<QByteArray>& rects) {
        QByteArray b = rfb_fake::fb_update(int(rects.size()));
        for (const QByteArray& r : rects)
            b += r;
        feed(b);
    }
    // Ports of the router that belong to a VNC connection.
    int vnc_ports() const {
        int n = 0;
        for (auto* p : fx.router()->get_input_ports())
            n += p->get_port_path().contains(QLatin1String("/rfb")) ? 1 : 0;
        for (auto* p : fx.router()->get_output_ports())
            n += p->get_port_path().contains(QLatin1String("/rfb")) ? 1 : 0;
        return n;
    }
    // Shows the task's canvas content (as a window would) or hides it.
    void show_canvas(bool on) { m->canvas()->set_rendering(on); }
};
