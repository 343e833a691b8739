// The client against real servers: each server and encoding it offers (with
// Tight at compression levels 0, 1 and 9, and with JPEG), the framebuffer
// decoded through the encoding equals the one decoded through Raw by a second
// connection at the same time (within a JPEG error bound). Xtigervnc and
// x11vnc show a busy picture; QEMU, started without a guest, its console. A
// server whose program is missing is skipped with a message.
#include "orvel_vnc/connection.h"
#include "orvel_vnc/rfb_writer.h"
#include "support/core_fixture.h"
#include "support/private_network.h"
#include "support/pump.h"
#include "support/x11vnc_server.h"
#include "support/xtigervnc_server.h"

#include <QImage>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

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
                         QStringLiteral("-serial"), QStringLiteral("none"), QStringLiteral("-vnc"),
                         QStringLiteral("127.0.0.1:%1").arg(mPort - 5900)});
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

  private:
    QProcess mQemu;
    int mPort = -1;
};

bool have(const char* program) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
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

  private:
    template <class P> bool pump(P pred, double seconds = 4) {
        return tuvi_test::pump_real_time(fx->engine(), pred, seconds);
    }
    // The server of the row, kept for the rows after it: its port, or -1.
    int server_for(const QString& name);
    bool establish(C* conn, int port);
    bool paint(tuvi_test::XDisplay& x);

    std::unique_ptr<tuvi_test::CoreFixture> fx;
    QString mServerName;
    std::unique_ptr<tuvi_test::XtigervncServer> mTiger;
    std::unique_ptr<tuvi_test::X11vncServer> mX11vnc;
    std::unique_ptr<QemuServer> mQemu;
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

int RfbInterop::server_for(const QString& name) {
    if (name != mServerName) {
        mTiger.reset();
        mX11vnc.reset();
        mQemu.reset();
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
        } else {
            mQemu = std::make_unique<QemuServer>();
            if (!mQemu->start())
                return -1;
        }
    }
    return mTiger ? mTiger->port() : mX11vnc ? mX11vnc->port() : mQemu ? mQemu->port() : -1;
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
    const struct {
        const char* server;
        const char* program;
    } servers[] = {
        {"Xtigervnc", "Xtigervnc"}, {"x11vnc", "x11vnc"}, {"QEMU", "qemu-system-x86_64"}};
    for (const auto& s : servers) {
        auto row = [&](const char* what, int encoding, int level, int jpeg) {
            QTest::addRow("%s, %s", s.server, what)
                << QString::fromLatin1(s.server) << QString::fromLatin1(s.program) << encoding
                << level << jpeg;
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
    if (!have(program.toLatin1().constData()))
        QSKIP(qPrintable(program + QStringLiteral(" is not installed (tools/install-deps)")));
    const int port = server_for(server);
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
    double mean_error = 0, far_off = 0;
    auto matches = [&](const QImage& a, const QImage& b) {
        if (a.size() != b.size() || a.isNull())
            return false;
        if (jpeg < 0)
            return a == b;
        int64_t sum = 0, far = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                for (int shift : {0, 8, 16}) {
                    const int d = std::abs(int(a.pixel(x, y) >> shift & 0xff) -
                                           int(b.pixel(x, y) >> shift & 0xff));
                    sum += d;
                    far += d > 48;
                }
        const double n = 3.0 * a.width() * a.height();
        mean_error = double(sum) / n;
        far_off = double(far) / n;
        return mean_error < 4.0 && far_off < 0.01;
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
          jpeg >= 0 ? qPrintable(QStringLiteral(", JPEG mean error %1").arg(mean_error)) : "");
}

QTEST_MAIN(RfbInterop)
#include "rfb_interop.moc"
