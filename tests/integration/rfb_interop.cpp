// The client against real servers: each server and encoding it offers (with
// Tight at compression levels 0, 1 and 9, and with JPEG), the framebuffer
// decoded through the encoding equals the one decoded through Raw by a second
// connection at the same time (within a JPEG error bound). Xtigervnc, x11vnc,
// Xtightvnc and x0vncserver show a busy picture; QEMU, started without a guest, its
// console; wayvnc a headless sway with its bar; the tiny servers on the VNC server libraries (built
// with the tests when their packages are installed) a picture of their own. Beside: QEMU's extended
// key events and LED state, and cut text both ways with the tiny servers. A server whose program is
// missing is skipped with a message.
#include "orvel_vnc/connection.h"
#include "orvel_vnc/rfb_handler.h"
#include "orvel_vnc/rfb_writer.h"
#include "support/core_fixture.h"
#include "support/image_match.h"
#include "support/private_network.h"
#include "support/pump.h"
#include "support/x11vnc_server.h"
#include "support/xtigervnc_server.h"
#include "tiny_servers/picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

using C = orvel_vnc::Connection;
using W = orvel_vnc::RfbWriter;

namespace {
constexpr int WIDTH = 320, HEIGHT = 200;

// QEMU with no guest, its display served on a loopback port.
class QemuServer {
  public:
    ~QemuServer() { stop(); }
    bool start() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            mPort = tuvi_test::free_tcp_port();
            if (mPort < 5900)
                continue;
            mQemu.start(QStringLiteral("qemu-system-x86_64"),
                        {QStringLiteral("-nodefaults"), QStringLiteral("-display"),
                         QStringLiteral("none"), QStringLiteral("-machine"),
                         QStringLiteral("accel=tcg"), QStringLiteral("-m"), QStringLiteral("32"),
                         QStringLiteral("-monitor"), QStringLiteral("none"),
                         QStringLiteral("-serial"), QStringLiteral("none"),
                         QStringLiteral("-trace"), QStringLiteral("vnc_key_event_ext"),
                         QStringLiteral("-vnc"), QStringLiteral("127.0.0.1:%1").arg(mPort - 5900)});
            if (mQemu.waitForStarted(5000) && tuvi_test::wait_listening(mPort, mQemu, 10000))
                return true;
            qWarning() << "QEMU did not come up:" << mQemu.readAllStandardError().right(300);
            stop();
        }
        return false;
    }
    void stop() {
        if (mQemu.state() != QProcess::NotRunning) {
            mQemu.kill();
            mQemu.waitForFinished(3000);
        }
    }
    int port() const { return mPort; }
    // Its trace so far: the extended key events it took.
    QString trace() {
        mTrace += mQemu.readAllStandardError();
        return QString::fromLatin1(mTrace);
    }

  private:
    QProcess mQemu;
    QByteArray mTrace;
    int mPort = -1;
};

// Xtightvnc on a free display and port (it cannot pick a display itself).
class XtightvncServer : public tuvi_test::XDisplay {
  public:
    ~XtightvncServer() { stop(); }
    bool start(int width, int height) {
        for (int n = 40; n < 100; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            mPort = tuvi_test::free_tcp_port();
            mDisplay = QStringLiteral(":%1").arg(n);
            mServer.start(QStringLiteral("Xtightvnc"),
                          {mDisplay, QStringLiteral("-geometry"),
                           QStringLiteral("%1x%2").arg(width).arg(height), QStringLiteral("-depth"),
                           QStringLiteral("24"), QStringLiteral("-rfbport"), QString::number(mPort),
                           QStringLiteral("-localhost"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-alwaysshared")});
            if (mServer.waitForStarted(5000) && tuvi_test::wait_listening(mPort, mServer, 10000))
                return true;
            qWarning() << "Xtightvnc did not come up:" << mServer.readAllStandardError().right(300);
            stop();
            break;
        }
        return false;
    }
    void stop() {
        stop_clients();
        tuvi_test::stop_process(mServer);
    }
    int port() const { return mPort; }

  private:
    QProcess mServer;
    int mPort = -1;
};

// x0vncserver serving an Xvfb display (it reads the screen of a running X server).
class X0vncServer : public tuvi_test::XDisplay {
  public:
    ~X0vncServer() { stop(); }
    bool start(int width, int height) {
        mXvfb.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(width).arg(height)});
        if (!mXvfb.waitForStarted(5000))
            return false;
        const QByteArray line = tuvi_test::read_first_line(mXvfb, 10000);
        if (line.isEmpty())
            return false;
        mDisplay = QLatin1Char(':') + QString::fromLatin1(line.trimmed());
        for (int attempt = 0; attempt < 3; ++attempt) {
            mPort = tuvi_test::free_tcp_port();
            mServer.start(QStringLiteral("x0vncserver"),
                          {QStringLiteral("-display"), mDisplay, QStringLiteral("-rfbport"),
                           QString::number(mPort), QStringLiteral("-localhost"),
                           QStringLiteral("-SecurityTypes"), QStringLiteral("None"),
                           QStringLiteral("-AlwaysShared")});
            if (mServer.waitForStarted(5000) && tuvi_test::wait_listening(mPort, mServer, 10000))
                return true;
            qWarning() << "x0vncserver did not come up:"
                       << mServer.readAllStandardError().right(300);
            tuvi_test::stop_process(mServer);
        }
        return false;
    }
    void stop() {
        stop_clients();
        tuvi_test::stop_process(mServer);
        tuvi_test::stop_process(mXvfb);
    }
    int port() const { return mPort; }

  private:
    QProcess mXvfb;
    QProcess mServer;
    int mPort = -1;
};

// wayvnc on a headless sway whose bar shows a clock. sway refuses to run as
// root: then both run as nobody.
class WayvncServer {
  public:
    ~WayvncServer() { stop(); }
    bool start(int width, int height) {
        if (!mDir.isValid())
            return false;
        const QString dir = mDir.path();
        const bool root = ::getuid() == 0;
        if (root && ::chown(QFile::encodeName(dir).constData(), NOBODY, NOBODY) != 0)
            return false;
        QFile config(dir + QStringLiteral("/config"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("output HEADLESS-1 resolution %1x%2\n"
                                    "bar {\n status_command while date +%%s; do sleep 1; done\n}\n")
                         .arg(width)
                         .arg(height)
                         .toLatin1());
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
        env.insert(QStringLiteral("HOME"), dir);
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        mSway.setProcessEnvironment(env);
        run(mSway, root, QStringLiteral("sway"),
            {QStringLiteral("-c"), dir + QStringLiteral("/config")});
        if (!mSway.waitForStarted(5000))
            return false;
        QString socket;
        for (int i = 0; i < 50 && socket.isEmpty() && mSway.state() == QProcess::Running; ++i) {
            const QStringList found =
                QDir(dir).entryList({QStringLiteral("wayland-*")}, QDir::System);
            for (const QString& f : found)
                if (!f.endsWith(QLatin1String(".lock")))
                    socket = f;
            if (socket.isEmpty())
                mSway.waitForFinished(100);
        }
        if (socket.isEmpty()) {
            qWarning() << "sway did not come up:" << mSway.readAllStandardError().right(300);
            return false;
        }
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        mVnc.setProcessEnvironment(env);
        for (int attempt = 0; attempt < 3; ++attempt) {
            mPort = tuvi_test::free_tcp_port();
            run(mVnc, root, QStringLiteral("wayvnc"),
                {QStringLiteral("127.0.0.1"), QString::number(mPort)});
            if (mVnc.waitForStarted(5000) && tuvi_test::wait_listening(mPort, mVnc, 10000))
                return true;
            qWarning() << "wayvnc did not come up:" << mVnc.readAllStandardError().right(300);
            tuvi_test::stop_process(mVnc);
        }
        return false;
    }
    void stop() {
        tuvi_test::stop_process(mVnc);
        tuvi_test::stop_process(mSway);
    }
    int port() const { return mPort; }

  private:
    static constexpr uid_t NOBODY = 65534;
    static void run(QProcess& p, bool as_nobody, const QString& program, const QStringList& args) {
        if (as_nobody)
            p.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), program} +
                        args);
        else
            p.start(program, args);
    }

    QTemporaryDir mDir;
    QProcess mSway;
    QProcess mVnc;
    int mPort = -1;
};

// A tiny server built with the tests: "PROGRAM PORT WIDTH HEIGHT", which says
// "listening" and then "cut text: TEXT" for each cut text it gets.
class TinyServer {
  public:
    ~TinyServer() { tuvi_test::stop_process(mServer); }
    bool start(const QString& program, int width, int height) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            mPort = tuvi_test::free_tcp_port();
            mServer.start(
                program, {QString::number(mPort), QString::number(width), QString::number(height)});
            if (mServer.waitForStarted(5000) &&
                tuvi_test::read_first_line(mServer, 5000).trimmed() == "listening")
                return true;
            tuvi_test::stop_process(mServer);
        }
        return false;
    }
    int port() const { return mPort; }
    // What it has printed since it listens.
    QByteArray output() {
        mOutput += mServer.readAllStandardOutput();
        return mOutput;
    }

  private:
    QProcess mServer;
    QByteArray mOutput;
    int mPort = -1;
};

// The tiny servers' programs: empty when not built.
#ifdef LVS_SERVER
const char* const LVS_PROGRAM = LVS_SERVER;
#else
const char* const LVS_PROGRAM = "";
#endif
#ifdef NVNC_SERVER
const char* const NVNC_PROGRAM = NVNC_SERVER;
#else
const char* const NVNC_PROGRAM = "";
#endif

bool have(const QString& program) {
    if (program.startsWith(QLatin1Char('/')))
        return QFile::exists(program);
    return !program.isEmpty() && !QStandardPaths::findExecutable(program).isEmpty();
}

// Why a missing server is skipped.
QString missing(const QString& server, const QString& program) {
    if (program.isEmpty())
        return server + QStringLiteral(" is not built: its library's -dev package is missing "
                                       "(tools/install-deps)");
    return program + QStringLiteral(" is not installed (tools/install-deps)");
}
} // namespace

class RfbInterop : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void encodings_match_raw_data();
    void encodings_match_raw();
    void qemu_extended_keys_and_leds();
    void xtigervnc_caps_lock_led();
    void tiny_servers_cut_text_and_resize_data();
    void tiny_servers_cut_text_and_resize();

  private:
    template <class P> bool pump(P pred, double seconds = 4) {
        return tuvi_test::pump_real_time(fx->engine(), pred, seconds);
    }
    // The server of the row, kept for the rows after it: its port, or -1.
    int server_for(const QString& name, const QString& program);
    bool establish(C* conn, int port);
    bool paint(tuvi_test::XDisplay& x);

    std::unique_ptr<tuvi_test::CoreFixture> fx;
    QString mServerName;
    std::unique_ptr<tuvi_test::XtigervncServer> mTiger;
    std::unique_ptr<tuvi_test::X11vncServer> mX11vnc;
    std::unique_ptr<QemuServer> mQemu;
    std::unique_ptr<XtightvncServer> mTight;
    std::unique_ptr<X0vncServer> mX0;
    std::unique_ptr<WayvncServer> mWayvnc;
    std::unique_ptr<TinyServer> mTiny;
    C* c = nullptr;
    C* raw = nullptr;
};

void RfbInterop::initTestCase() {
    if (!tuvi_test::in_private_namespace())
        QSKIP("needs a private network namespace (tools/test, netns-run)");
}

void RfbInterop::cleanupTestCase() {
    mTiger.reset();
    mX11vnc.reset();
    mQemu.reset();
    mTight.reset();
    mX0.reset();
    mWayvnc.reset();
    mTiny.reset();
}

void RfbInterop::init() {
    fx = std::make_unique<tuvi_test::CoreFixture>();
    c = new C(fx->root());
    raw = new C(fx->root());
}

void RfbInterop::cleanup() {
    delete c;
    delete raw;
    c = raw = nullptr;
    fx.reset();
}

bool RfbInterop::paint(tuvi_test::XDisplay& x) {
    QProcess* p =
        x.start_x(QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("QT_QPA_PLATFORM=xcb exec \"$0\""),
                   QStringLiteral(X_PAINTER)});
    if (!p || tuvi_test::read_first_line(*p, 10000).trimmed() != "painted")
        return false;
    // The drawing has reached the server once a round trip after it is answered.
    x.run_x(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    return true;
}

int RfbInterop::server_for(const QString& name, const QString& program) {
    if (name != mServerName) {
        mTiger.reset();
        mX11vnc.reset();
        mQemu.reset();
        mTight.reset();
        mX0.reset();
        mWayvnc.reset();
        mTiny.reset();
        mServerName = name;
        if (name == QLatin1String("Xtigervnc")) {
            mTiger = std::make_unique<tuvi_test::XtigervncServer>();
            tuvi_test::XtigervncServer::Options o;
            o.width = WIDTH;
            o.height = HEIGHT;
            if (!mTiger->start(o) || !paint(*mTiger))
                return -1;
        } else if (name == QLatin1String("x11vnc")) {
            mX11vnc = std::make_unique<tuvi_test::X11vncServer>();
            tuvi_test::X11vncServer::Options o;
            o.width = WIDTH;
            o.height = HEIGHT;
            if (!mX11vnc->start(o) || !paint(*mX11vnc))
                return -1;
        } else if (name == QLatin1String("Xtightvnc")) {
            mTight = std::make_unique<XtightvncServer>();
            if (!mTight->start(WIDTH, HEIGHT) || !paint(*mTight))
                return -1;
        } else if (name == QLatin1String("x0vncserver")) {
            mX0 = std::make_unique<X0vncServer>();
            if (!mX0->start(WIDTH, HEIGHT) || !paint(*mX0))
                return -1;
        } else if (name == QLatin1String("wayvnc")) {
            mWayvnc = std::make_unique<WayvncServer>();
            if (!mWayvnc->start(WIDTH, HEIGHT))
                return -1;
        } else if (name == QLatin1String("QEMU")) {
            mQemu = std::make_unique<QemuServer>();
            if (!mQemu->start())
                return -1;
        } else {
            mTiny = std::make_unique<TinyServer>();
            if (!mTiny->start(program, WIDTH, HEIGHT))
                return -1;
        }
    }
    if (mTiger)
        return mTiger->port();
    if (mX11vnc)
        return mX11vnc->port();
    if (mTight)
        return mTight->port();
    if (mX0)
        return mX0->port();
    if (mWayvnc)
        return mWayvnc->port();
    if (mQemu)
        return mQemu->port();
    return mTiny ? mTiny->port() : -1;
}

bool RfbInterop::establish(C* conn, int port) {
    return conn->connect_to_server(QStringLiteral("127.0.0.1"), port) && pump([&] {
               return conn->get_connection_state() >= C::CS_RECEIVE_SERVER_MESSAGES ||
                      conn->get_connection_state() == C::CS_ERROR;
           }) &&
           conn->get_connection_state() != C::CS_ERROR;
}

void RfbInterop::encodings_match_raw_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("level"); // compression level, -1 for the server's default
    QTest::addColumn<int>("jpeg");  // quality level, -1 for none
    // Each server with the encodings it does not offer (it would answer in Raw).
    const struct {
        const char* server;
        QString program;
        QList<int> not_offered;
    } servers[] = {
        {"Xtigervnc", QStringLiteral("Xtigervnc"), {}},
        {"x11vnc", QStringLiteral("x11vnc"), {}},
        {"QEMU", QStringLiteral("qemu-system-x86_64"), {}},
        {"Xtightvnc", QStringLiteral("Xtightvnc"), {W::ENCODING_ZRLE}},
        {"x0vncserver", QStringLiteral("x0vncserver"), {}},
        {"wayvnc", QStringLiteral("wayvnc"), {W::ENCODING_HEXTILE}},
        {"libvncserver", QString::fromLatin1(LVS_PROGRAM), {}},
        {"neatvnc", QString::fromLatin1(NVNC_PROGRAM), {W::ENCODING_HEXTILE}},
    };
    for (const auto& s : servers) {
        auto row = [&](const char* what, int encoding, int level, int jpeg) {
            if (!s.not_offered.contains(encoding))
                QTest::addRow("%s, %s", s.server, what)
                    << QString::fromLatin1(s.server) << s.program << encoding << level << jpeg;
        };
        row("Hextile", W::ENCODING_HEXTILE, -1, -1);
        row("ZRLE", W::ENCODING_ZRLE, -1, -1);
        for (int level : {0, 1, 9})
            row(qPrintable(QStringLiteral("Tight level %1").arg(level)), W::ENCODING_TIGHT, level,
                -1);
        row("Tight with JPEG", W::ENCODING_TIGHT, 1, 8);
    }
}

void RfbInterop::encodings_match_raw() {
    QFETCH(QString, server);
    QFETCH(QString, program);
    QFETCH(int, encoding);
    QFETCH(int, level);
    QFETCH(int, jpeg);
    if (!have(program))
        QSKIP(qPrintable(missing(server, program)));
    if (server == QLatin1String("wayvnc") && !have(QStringLiteral("sway")))
        QSKIP(qPrintable(missing(server, QStringLiteral("sway"))));
    const int port = server_for(server, program);
    QVERIFY2(port > 0, qPrintable(server + QStringLiteral(" did not come up")));
    // Both take the cursor apart, so neither framebuffer shows it.
    std::vector<int32_t> encodings{encoding, W::ENCODING_CURSOR};
    if (level >= 0)
        encodings.push_back(W::compression_level(level));
    if (jpeg >= 0)
        encodings.push_back(W::jpeg_quality(jpeg));
    c->set_encodings(encodings);
    raw->set_encodings({W::ENCODING_RAW, W::ENCODING_CURSOR});
    QSignalSpy desk(c, &C::desktop_fb_changed);
    QSignalSpy raw_desk(raw, &C::desktop_fb_changed);
    QVERIFY2(establish(c, port), qPrintable(c->get_error()));
    QVERIFY2(establish(raw, port), qPrintable(raw->get_error()));
    // With JPEG: the mean error of a colour byte and the share of bytes more
    // than 48 off stay small.
    tuvi_test::ImageMatch match;
    auto matches = [&](const QImage& a, const QImage& b) {
        return tuvi_test::images_match(a, b, jpeg >= 0, &match);
    };
    auto colours = [](const QImage& img) {
        QSet<QRgb> seen;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                seen.insert(img.pixel(x, y));
        return seen.size();
    };
    QImage got, want;
    const bool same = pump([&] {
        if (desk.isEmpty() || raw_desk.isEmpty())
            return false;
        got = c->get_desktop_fb()->get_image();
        want = raw->get_desktop_fb()->get_image();
        return matches(got, want);
    });
    QVERIFY2(same, qPrintable(c->get_error().isEmpty() ? QStringLiteral("pictures differ")
                                                       : c->get_error()));
    QVERIFY2(c->get_connection_state() != C::CS_ERROR, qPrintable(c->get_error()));
    // The picture is not blank, and came in the encoding asked for.
    QVERIFY(colours(got) > 1);
    QVERIFY(c->get_rect_counts().count(encoding) > 0);
    qInfo("%d colours, %lld rectangles%s", int(colours(got)),
          qlonglong(c->get_rect_counts().at(encoding)),
          jpeg >= 0 ? qPrintable(QStringLiteral(", JPEG mean error %1").arg(match.mean_error))
                    : "");
}

// QEMU acknowledges extended key events: keys with a scan code reach it with
// their XT code (its trace names the key), typed text as plain key events; it
// reports the LED state when the pseudo-encoding is offered.
void RfbInterop::qemu_extended_keys_and_leds() {
    if (!have(QStringLiteral("qemu-system-x86_64")))
        QSKIP(qPrintable(missing(QStringLiteral("QEMU"), QStringLiteral("qemu-system-x86_64"))));
    const int port = server_for(QStringLiteral("QEMU"), {});
    QVERIFY2(port > 0, "QEMU did not come up");
    QSignalSpy leds(c, &C::led_state_changed);
    QVERIFY2(establish(c, port), qPrintable(c->get_error()));
    QVERIFY(pump([&] { return c->get_extended_keys() && c->get_led_state() >= 0; }));
    QCOMPARE(c->get_led_state(), 0); // no guest has set a lock key
    QCOMPARE(leds.size(), 1);
    // X key codes: 38 is A, 114 Right.
    for (const auto& [key, scan] : {std::pair{int(Qt::Key_A), 38}, {int(Qt::Key_Right), 114}})
        for (bool down : {true, false}) {
            platform::InputEvent e;
            e.kind = platform::InputEvent::Key;
            e.pressed = down;
            e.key = key;
            e.scan_code = scan;
            e.text = key == Qt::Key_A ? QStringLiteral("a") : QString();
            c->process_key_event(e);
        }
    const QStringList want{QStringLiteral("down 1, sym 0x61, keycode 0x1e [a]"),
                           QStringLiteral("down 0, sym 0x61, keycode 0x1e [a]"),
                           QStringLiteral("down 1, sym 0xff53, keycode 0xcd [right]"),
                           QStringLiteral("down 0, sym 0xff53, keycode 0xcd [right]")};
    const bool all = pump([&] {
        const QString t = mQemu->trace();
        return std::all_of(want.begin(), want.end(),
                           [&](const QString& w) { return t.contains(w); });
    });
    QVERIFY2(all, qPrintable(mQemu->trace().right(600)));
    QCOMPARE(mQemu->trace().count(QStringLiteral("vnc_key_event_ext")), 4);
    QCOMPARE(c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
}

// Xtigervnc acknowledges extended key events too (it goes by the keysym unless
// started with -RawKeyboard): Caps Lock turns the server's Caps Lock on and
// off, and its LED state follows.
void RfbInterop::xtigervnc_caps_lock_led() {
    if (!have(QStringLiteral("Xtigervnc")))
        QSKIP(qPrintable(missing(QStringLiteral("Xtigervnc"), QStringLiteral("Xtigervnc"))));
    const int port = server_for(QStringLiteral("Xtigervnc"), {});
    QVERIFY2(port > 0, "Xtigervnc did not come up");
    QVERIFY2(establish(c, port), qPrintable(c->get_error()));
    QVERIFY(pump([&] { return c->get_extended_keys() && c->get_led_state() >= 0; }));
    QCOMPARE(c->get_led_state() & orvel_vnc::LED_CAPS_LOCK, 0);
    auto caps_lock = [&] {
        for (bool down : {true, false}) {
            platform::InputEvent e;
            e.kind = platform::InputEvent::Key;
            e.pressed = down;
            e.key = Qt::Key_CapsLock;
            e.scan_code = 66; // X key code of Caps Lock
            c->process_key_event(e);
        }
    };
    caps_lock();
    QVERIFY2(pump([&] { return c->get_led_state() & orvel_vnc::LED_CAPS_LOCK; }),
             qPrintable(QString::number(c->get_led_state())));
    caps_lock();
    QVERIFY(pump([&] { return !(c->get_led_state() & orvel_vnc::LED_CAPS_LOCK); }));
    QCOMPARE(c->get_connection_state(), C::CS_RECEIVE_SERVER_MESSAGES);
}

void RfbInterop::tiny_servers_cut_text_and_resize_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("preferred"); // EncodingPrefs::Preferred
    using P = orvel_vnc::EncodingPrefs::Preferred;
    QTest::newRow("libvncserver, Tight")
        << QStringLiteral("libvncserver") << QString::fromLatin1(LVS_PROGRAM) << int(P::Tight);
    QTest::newRow("neatvnc, ZRLE")
        << QStringLiteral("neatvnc") << QString::fromLatin1(NVNC_PROGRAM) << int(P::Zrle);
}

// The tiny servers' desktop is their own picture, exactly, before and after
// the server resizes it; they send back the cut text they get (Latin-1 both
// ways) and resize on "resize WxH".
void RfbInterop::tiny_servers_cut_text_and_resize() {
    QFETCH(QString, server);
    QFETCH(QString, program);
    QFETCH(int, preferred);
    if (!have(program))
        QSKIP(qPrintable(missing(server, program)));
    const int port = server_for(server, program);
    QVERIFY2(port > 0, qPrintable(server + QStringLiteral(" did not come up")));
    c->set_encoding_prefs({orvel_vnc::EncodingPrefs::Preferred(preferred)});
    auto shows_picture = [&](int w, int h) {
        if (c->get_desktop_size() != QSize(w, h) || !c->get_desktop_fb())
            return false;
        const QImage got = c->get_desktop_fb()->get_image();
        if (got.size() != QSize(w, h))
            return false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((got.pixel(x, y) & 0xffffff) != picture_pixel(x, y, w, h))
                    return false;
        return true;
    };
    QSignalSpy cut(c, &C::server_cut_text_msg_received);
    QVERIFY2(establish(c, port), qPrintable(c->get_error()));
    QVERIFY2(pump([&] { return shows_picture(WIDTH, HEIGHT); }), "not the server's picture");
    c->send_clipboard(QStringLiteral("tuvi caf\u00e9"));
    QVERIFY2(pump([&] { return !cut.isEmpty(); }), "no cut text came back");
    QCOMPARE(cut.first().first().toString(), QStringLiteral("echo: tuvi caf\u00e9"));
    QVERIFY(mTiny->output().contains("cut text: tuvi caf\xe9\n"));
    c->send_clipboard(QStringLiteral("resize 240x150"));
    QVERIFY2(pump([&] { return shows_picture(240, 150); }),
             qPrintable(QStringLiteral("desktop %1x%2 after the resize: not the server's picture")
                            .arg(c->get_desktop_size().width())
                            .arg(c->get_desktop_size().height())));
    QVERIFY2(c->get_connection_state() != C::CS_ERROR, qPrintable(c->get_error()));
    const int32_t encoding = preferred == int(orvel_vnc::EncodingPrefs::Preferred::Zrle)
                                 ? W::ENCODING_ZRLE
                                 : W::ENCODING_TIGHT;
    QVERIFY(c->get_rect_counts().count(encoding) > 0);
    const auto& counts = c->get_rect_counts();
    qInfo("resized by %s", counts.count(W::ENCODING_EXTENDED_DESKTOP_SIZE) ? "ExtendedDesktopSize"
                           : counts.count(W::ENCODING_DESKTOP_SIZE)        ? "DesktopSize"
                                                                           : "nothing");
    QVERIFY(counts.count(W::ENCODING_EXTENDED_DESKTOP_SIZE) +
                counts.count(W::ENCODING_DESKTOP_SIZE) >
            0);
    mServerName.clear(); // the next test starts its server anew
}

QTEST_MAIN(RfbInterop)
#include "rfb_interop.moc"
