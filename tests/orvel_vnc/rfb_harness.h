#pragma once

#include "../fakes/rfb_fake_server.h"
#include "../fakes/rfb_fake_stream.h"
#include "orvel_vnc/connection.h"
#include "support/core_fixture.h"

#include <QSignalSpy>
#include <QtTest>

// A connection on a fake stream inside a test world; tick() is one read tick.
struct RfbHarness {
    using C = orvel_vnc::Connection;

    tuvi_test::CoreFixture fx;
    std::shared_ptr<rfb_fake::StreamState> s = std::make_shared<rfb_fake::StreamState>();
    C* c = nullptr;
    QList<int> states;

    RfbHarness() {
        c = new C(fx.root());
        c->set_stream_factory([st = s] { return std::make_unique<rfb_fake::FakeStream>(st); });
        QObject::connect(c, &C::connection_state_changed, [this](int st) { states << st; });
        fx.clear_log(); // the core's own start-up entries
    }
    ~RfbHarness() { delete c; }

    // The log's text when the running session with the harness's server ends
    // for `reason` (the client's words).
    static QString ended(const QString& reason) {
        return QStringLiteral("Connection to 127.0.0.1:5900 ended: ") + reason + u'.';
    }

    void open() {
        QVERIFY(c->connect_to_server(QStringLiteral("127.0.0.1"), 5900));
        tick();
    }
    void tick() { c->read_step(); }
    void feed(const QByteArray& b) {
        s->push(b);
        tick();
    }
    // The message cut in two at `cut`, or byte by byte for 0.
    static QList<QByteArray> split(const QByteArray& msg, int cut) {
        QList<QByteArray> parts;
        if (cut == 0)
            for (char b : msg)
                parts << QByteArray(1, b);
        else
            parts << msg.left(cut) << msg.mid(cut);
        return parts;
    }
    // Each part in a read tick of its own, or through the receive buffer.
    void deliver(const QList<QByteArray>& parts, bool through_buffer) {
        for (const QByteArray& p : parts) {
            if (through_buffer) {
                c->receive_data(p);
                c->process_received();
            } else {
                feed(p);
            }
        }
    }
    // Runs the handshake of a version with None up to the server messages.
    void establish(int w = 64, int h = 48, const QByteArray& name = "desk") {
        open();
        feed("RFB 003.008\n");
        feed(rfb_fake::u8(1) + rfb_fake::u8(1));
        feed(rfb_fake::u32(0));
        feed(rfb_fake::server_init(w, h, name));
        QCOMPARE(c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
        s->take_written();
        states.clear();
    }
};
