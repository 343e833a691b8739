// The RFB connection against a real Xtigervnc server on a loopback port.
#include "orvel_vnc/connection.h"
#include "orvel_vnc/rfb_writer.h"
#include "support/core_fixture.h"
#include "support/image_match.h"
#include "support/pump.h"
#include "support/x11vnc_server.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using C = orvel_vnc::Connection;

namespace {
constexpr int WIDTH = 320, HEIGHT = 200;
const QString PASSWORD = QStringLiteral("tuvi-pw1");

int free_port() {
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : -1;
}
} // namespace

class RfbXtigervncIntegration : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void no_authentication();
    void vnc_authentication();
    void encodings_match_raw_data();
    void server_resize();
    void encodings_match_raw();

  private:
    bool start_server(bool vnc_auth);
    // x11vnc serving an Xvfb display, without authentication.
    bool start_x11vnc();
    QString run_x(const QString& program, const QStringList& args);
    // The engine's clock follows real time here: the server answers in real time,
    // and the connection's handshake limit is on the engine's clock.
    template <class P> bool pump(P pred, int ms = 20000) {
        return tuvi_test::pump_real_time(fx->engine(), pred, ms / 1000.0);
    }
    bool establish(const QString& password) { return establish(c, password); }
    bool establish(C* conn, const QString& password);
    // Starts the painter's busy picture on the display; true once it is drawn.
    bool paint_busy_screen();

    std::unique_ptr<tuvi_test::CoreFixture> fx;
    QTemporaryDir dir;
    QProcess server;
    std::unique_ptr<tuvi_test::X11vncServer> x11;
    QList<QProcess*> helpers;
    QString display;
    int port = -1;
    C* c = nullptr;
    C* other = nullptr;
};

void RfbXtigervncIntegration::init() {
    fx = std::make_unique<tuvi_test::CoreFixture>();
    c = new C(fx->root());
}

void RfbXtigervncIntegration::cleanup() {
    delete other;
    other = nullptr;
    delete c;
    c = nullptr;
    for (QProcess* p : helpers) {
        p->kill();
        p->waitForFinished(3000);
        delete p;
    }
    helpers.clear();
    x11.reset();
    tuvi_test::stop_process(server);
    fx.reset();
}

bool RfbXtigervncIntegration::start_server(bool vnc_auth) {
    QStringList security = {QStringLiteral("-SecurityTypes"), QStringLiteral("None")};
    if (vnc_auth) {
        QProcess pw;
        pw.start(QStringLiteral("tigervncpasswd"), {QStringLiteral("-f")});
        pw.write(PASSWORD.toLatin1() + "\n");
        pw.closeWriteChannel();
        if (!pw.waitForFinished(10000) || pw.exitCode() != 0)
            return false;
        const QString file = dir.filePath(QStringLiteral("passwd"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(pw.readAllStandardOutput()) <= 0)
            return false;
        f.close();
        security = {QStringLiteral("-SecurityTypes"), QStringLiteral("VncAuth"),
                    QStringLiteral("-PasswordFile"), file};
    }
    // The server picks a free display itself and writes its number to stdout;
    // the port is one that was free a moment ago (retried if it was taken).
    for (int attempt = 0; attempt < 5; ++attempt) {
        port = free_port();
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(QStringLiteral("Xtigervnc"),
                     QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                 QStringLiteral("-rfbport"), QString::number(port),
                                 QStringLiteral("-localhost"), QStringLiteral("-nolisten"),
                                 QStringLiteral("tcp"), QStringLiteral("-geometry"),
                                 QStringLiteral("%1x%2").arg(WIDTH).arg(HEIGHT),
                                 QStringLiteral("-depth"), QStringLiteral("24"),
                                 QStringLiteral("-desktop"), QStringLiteral("tuvi test desk"),
                                 QStringLiteral("-AlwaysShared")} +
                         security);
        if (!server.waitForStarted(10000))
            return false;
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains('\n') && t.elapsed() < 15000 && server.state() == QProcess::Running) {
            server.waitForReadyRead(200);
            out += server.readAllStandardOutput();
        }
        display = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
        // Listening once a plain TCP connect succeeds.
        bool listening = false;
        while (!listening && t.elapsed() < 15000 && server.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port));
            listening = probe.waitForConnected(500);
            if (!listening)
                QThread::msleep(100);
        }
        if (listening && out.contains('\n'))
            return true;
        server.kill();
        server.waitForFinished(3000);
        qWarning() << "Xtigervnc did not come up:" << server.readAllStandardError().right(500);
    }
    return false;
}

bool RfbXtigervncIntegration::start_x11vnc() {
    x11 = std::make_unique<tuvi_test::X11vncServer>();
    tuvi_test::X11vncServer::Options o;
    o.width = WIDTH;
    o.height = HEIGHT;
    if (!x11->start(o))
        return false;
    display = x11->display();
    port = x11->port();
    return true;
}

QString RfbXtigervncIntegration::run_x(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(10000))
        return QStringLiteral("<timeout>");
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool RfbXtigervncIntegration::establish(C* c, const QString& password) {
    if (!c->connect_to_server(QStringLiteral("127.0.0.1"), port))
        return false;
    if (!pump([&] {
            return c->get_connection_state() == C::CS_WAITING_FOR_PASSWORD ||
                   c->get_connection_state() >= C::CS_RECEIVE_SERVER_MESSAGES ||
                   c->get_connection_state() == C::CS_ERROR;
        }))
        return false;
    if (c->get_connection_state() == C::CS_WAITING_FOR_PASSWORD)
        c->set_password(password);
    return pump([&] {
               return c->get_connection_state() >= C::CS_RECEIVE_SERVER_MESSAGES ||
                      c->get_connection_state() == C::CS_ERROR;
           }) &&
           c->get_connection_state() != C::CS_ERROR;
}

bool RfbXtigervncIntegration::paint_busy_screen() {
    auto* painter = new QProcess;
    helpers << painter;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    painter->setProcessEnvironment(env);
    painter->start(QStringLiteral(X_PAINTER), {});
    if (!painter->waitForStarted(10000))
        return false;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains("painted") && t.elapsed() < 15000 &&
           painter->state() == QProcess::Running) {
        painter->waitForReadyRead(200);
        out += painter->readAllStandardOutput();
    }
    // The drawing has reached the server once a round trip after it is answered.
    run_x(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    return out.contains("painted");
}

void RfbXtigervncIntegration::no_authentication() {
    QVERIFY(start_server(false));
    QCOMPARE(
        run_x(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#3366cc")}),
        QString());
    QSignalSpy desk(c, &C::desktop_fb_changed);
    QSignalSpy cut(c, &C::server_cut_text_msg_received);
    QVERIFY2(establish(QString()), qPrintable(c->get_error()));
    QCOMPARE(c->get_protocol_version(), C::PROTOCOL_VERSION_3_8);
    QCOMPARE(c->get_desktop_size(), QSize(WIDTH, HEIGHT));
    QCOMPARE(c->get_desktop_name(), QStringLiteral("tuvi test desk"));

    // The first (full) update shows the painted root window.
    auto pixel = [&](int x, int y) { return c->get_desktop_fb()->get_image().pixel(x, y); };
    QVERIFY(pump([&] { return desk.count() > 0 && pixel(10, 10) == qRgb(0x33, 0x66, 0xcc); }));
    QCOMPARE(pixel(WIDTH - 1, HEIGHT - 1), qRgb(0x33, 0x66, 0xcc));
    // A later change arrives through the incremental requests.
    run_x(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#c08020")});
    QVERIFY(pump([&] { return pixel(WIDTH / 2, HEIGHT / 2) == qRgb(0xc0, 0x80, 0x20); }));

    // A PointerEvent moves the server's pointer.
    c->set_pointer_pos_x(123);
    c->set_pointer_pos_y(77);
    const QString where = QStringLiteral("X=123\nY=77\n");
    QString loc;
    QVERIFY(pump([&] {
        loc = run_x(QStringLiteral("xdotool"),
                    {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
        return loc.startsWith(where);
    }));
    QCOMPARE(c->get_pointer_pos(), QPoint(123, 77));

    // Text set on the X clipboard arrives as ServerCutText.
    auto* xclip = new QProcess;
    helpers << xclip;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    xclip->setProcessEnvironment(env);
    xclip->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                           QStringLiteral("clipboard")});
    QVERIFY(xclip->waitForStarted(5000));
    xclip->write("clip from X");
    xclip->closeWriteChannel();
    QVERIFY(pump([&] {
        for (const auto& args : cut)
            if (args.at(0).toString() == QLatin1String("clip from X"))
                return true;
        return false;
    }));
    QCOMPARE(c->get_connection_state() >= C::CS_RECEIVE_SERVER_MESSAGES, true);
}

void RfbXtigervncIntegration::vnc_authentication() {
    QVERIFY(start_server(true));
    // A wrong password ends in CS_ERROR with the server's reason.
    QVERIFY(!establish(QStringLiteral("wrong")));
    QCOMPARE(c->get_connection_state(), C::CS_ERROR);
    const QString reason = c->get_error();
    QVERIFY2(!reason.isEmpty() && reason != QLatin1String("0") && reason != QLatin1String("3"),
             qPrintable(reason));
    // The log and the dialog say it as an authentication failure, with the server's words.
    QCOMPARE(fx->log_texts().last(), c->get_error_message());
    QVERIFY2(c->get_error_message().startsWith(QLatin1String("Authentication with 127.0.0.1:")),
             qPrintable(c->get_error_message()));
    QVERIFY(c->get_error_message().contains(reason));
    qInfo("server reason: %s", qPrintable(reason));
    // The right one gets through (a retry asks for the password again). The first
    // update may arrive in the same batch as ServerInit, so listen before.
    QSignalSpy desk(c, &C::desktop_fb_changed);
    QVERIFY2(establish(PASSWORD), qPrintable(c->get_error()));
    QCOMPARE(c->get_desktop_size(), QSize(WIDTH, HEIGHT));
    QVERIFY(pump([&] { return desk.count() > 0; }));
    for (const auto& e : fx->log())
        QVERIFY(!e.content.toString().contains(PASSWORD));
}

void RfbXtigervncIntegration::encodings_match_raw_data() {
    using W = orvel_vnc::RfbWriter;
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("x11vnc");
    QTest::addColumn<int>("jpeg"); // quality level, -1 for none
    for (bool x11vnc : {false, true}) {
        const char* server = x11vnc ? "x11vnc" : "Xtigervnc";
        QTest::addRow("Hextile, %s", server) << int(W::ENCODING_HEXTILE) << x11vnc << -1;
        // Three-byte CPIXELs for the client's depth-24 format.
        QTest::addRow("ZRLE, %s", server) << int(W::ENCODING_ZRLE) << x11vnc << -1;
        // Three-byte TPIXELs too; exact without JPEG.
        QTest::addRow("Tight, %s", server) << int(W::ENCODING_TIGHT) << x11vnc << -1;
        QTest::addRow("Tight with JPEG, %s", server) << int(W::ENCODING_TIGHT) << x11vnc << 8;
    }
}

// The same busy screen decoded through an encoding and through Raw, by two
// connections to the server at once, gives the same framebuffer.
void RfbXtigervncIntegration::encodings_match_raw() {
    QFETCH(int, encoding);
    QFETCH(bool, x11vnc);
    QFETCH(int, jpeg);
    using W = orvel_vnc::RfbWriter;
    QVERIFY(x11vnc ? start_x11vnc() : start_server(false));
    QVERIFY(paint_busy_screen());
    // Both take the cursor apart, so neither framebuffer shows it.
    std::vector<int32_t> encodings{encoding, W::ENCODING_CURSOR};
    if (jpeg >= 0)
        encodings.push_back(W::jpeg_quality(jpeg));
    c->set_encodings(encodings);
    other = new C(fx->root());
    other->set_encodings({W::ENCODING_RAW, W::ENCODING_CURSOR});
    QSignalSpy desk(c, &C::desktop_fb_changed);
    QSignalSpy raw_desk(other, &C::desktop_fb_changed);
    QVERIFY2(establish(c, QString()), qPrintable(c->get_error()));
    QVERIFY2(establish(other, QString()), qPrintable(other->get_error()));
    auto colours = [](const QImage& img) {
        QSet<QRgb> seen;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                seen.insert(img.pixel(x, y));
        return seen.size();
    };
    // With JPEG: the mean error of a colour byte and the share of bytes more
    // than 48 off stay small.
    tuvi_test::ImageMatch match;
    auto matches = [&](const QImage& a, const QImage& b) {
        return tuvi_test::images_match(a, b, jpeg >= 0, &match);
    };
    QImage got, want;
    const bool same = pump([&] {
        if (desk.isEmpty() || raw_desk.isEmpty())
            return false;
        got = c->get_desktop_fb()->get_image();
        want = other->get_desktop_fb()->get_image();
        return matches(got, want) && colours(got) > 1000;
    });
    if (jpeg >= 0)
        qInfo("JPEG: mean error %.3f, %.4f of the bytes more than 48 off", match.mean_error,
              match.far_off);
    if (!same) {
        got.save(dir.filePath(QStringLiteral("got.png")));
        want.save(dir.filePath(QStringLiteral("want.png")));
        dir.setAutoRemove(false);
    }
    QVERIFY2(same, qPrintable(dir.path()));
    // The server did send JPEG: the picture is not exact.
    QVERIFY(jpeg < 0 || match.mean_error > 0);
    QVERIFY(c->get_rect_counts().count(encoding) > 0);
    for (const auto& [enc, n] : c->get_rect_counts())
        QVERIFY2(enc == encoding || enc == W::ENCODING_CURSOR, qPrintable(QString::number(enc)));
    for (const auto& [enc, n] : other->get_rect_counts())
        QVERIFY2(enc == W::ENCODING_RAW || enc == W::ENCODING_CURSOR,
                 qPrintable(QString::number(enc)));
    const int64_t first = c->get_rect_counts().at(encoding);
    qInfo("%d colours, %lld rectangles", int(colours(got)), qlonglong(first));
    // Later updates continue what the first one started (the zlib streams):
    // the picture goes and the root window shows again.
    QProcess* painter = helpers.takeLast();
    painter->kill();
    painter->waitForFinished(3000);
    delete painter;
    run_x(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#205080")});
    QVERIFY(pump([&] {
        got = c->get_desktop_fb()->get_image();
        want = other->get_desktop_fb()->get_image();
        return matches(got, want) && got.pixel(WIDTH - 1, HEIGHT - 1) == qRgb(0x20, 0x50, 0x80);
    }));
    QVERIFY(c->get_rect_counts().at(encoding) > first);
}

// xrandr on the server's display resizes the connection's desktop, and the
// updates that follow fill it at the new size.
void RfbXtigervncIntegration::server_resize() {
    QVERIFY(start_server(false));
    QSignalSpy size(c, &C::desktop_size_changed);
    QSignalSpy desk(c, &C::desktop_fb_changed);
    QVERIFY2(establish(QString()), qPrintable(c->get_error()));
    QVERIFY(pump([&] { return desk.count() > 0; }));
    const QString out =
        run_x(QStringLiteral("xrandr"), {QStringLiteral("-s"), QStringLiteral("640x480")});
    QVERIFY(pump([&] { return size.count() > 0; }));
    QCOMPARE(size.last()[0].toSize(), QSize(640, 480));
    QCOMPARE(c->get_desktop_size(), QSize(640, 480));
    QVERIFY(c->get_rect_counts().count(orvel_vnc::RfbWriter::ENCODING_EXTENDED_DESKTOP_SIZE) > 0);
    run_x(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#40a060")});
    auto pixel = [&](int x, int y) { return c->get_desktop_fb()->get_image().pixel(x, y); };
    QVERIFY(pump([&] {
        return pixel(639, 479) == qRgb(0x40, 0xa0, 0x60) && pixel(0, 0) == qRgb(0x40, 0xa0, 0x60);
    }));
    QCOMPARE(c->get_desktop_fb()->get_size(), QSize(640, 480));
    QCOMPARE(c->get_connection_state() >= C::CS_RECEIVE_SERVER_MESSAGES, true);
    Q_UNUSED(out);
}

QTEST_MAIN(RfbXtigervncIntegration)
#include "rfb_xtigervnc_integration.moc"
