// The application under a Wayland compositor (weston, headless): it paints its
// first frame, opens a VNC connection to a real server, and says that pointer
// capture is not available there.
#include "app_process.h"
#include "support/core_fixture.h"
#include "support/private_network.h"
#include "support/widget_host_file.h"
#include "support/xtigervnc_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>

using namespace Qt::StringLiterals;
using tuvi_test::AppProcess;
using tuvi_test::CoreFixture;

namespace {

const QString SOCKET = u"tuvi-test"_s;

// A panel whose text edit's text ("hold", which reads as true) reaches the
// pointer's `captured` input when the panel loads: capture is asked for at start.
void write_capture_at_start(const QString& data) {
    CoreFixture::write_file(data + u"/etc/widget_panels.conf"_s,
                            R"({"version":0,"panels":[{"id":"1","label":"Widget Panel 1"}]})");
    CoreFixture::write_file(data + u"/etc/widget_panels.d/widget_panel_1.conf"_s,
                            tuvi_test::panel_file({tuvi_test::entry(
                                0, 0, 240, 160, u"text_edit_widget.1"_s,
                                u"oru_widgets.text_edit_widget"_s, 0, uR"({"text":"hold"})"_s)}));
    const QJsonArray connections{
        QJsonObject{{u"output"_s, u"tuvi/widget_panel_1/text_edit_widget.1/text"_s},
                    {u"input"_s, u"tuvi/pointer/captured"_s}}};
    CoreFixture::write_file(
        data + u"/etc/io_ports_connector.conf"_s,
        QJsonDocument(QJsonObject{{u"version"_s, 0}, {u"connections"_s, connections}})
            .toJson(QJsonDocument::Compact));
}

} // namespace

class WaylandRun : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void first_frame_and_vnc_connection();

  private:
    QTemporaryDir mRuntime;
    QProcess mWeston;
};

void WaylandRun::initTestCase() {
    if (!tuvi_test::in_private_namespace())
        QSKIP("the application scans the network at start-up: run this suite through tools/test");
    const QString weston = QStandardPaths::findExecutable(u"weston"_s);
    if (weston.isEmpty())
        QSKIP("weston is not installed (tools/install-deps installs it)");
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       u"/platforms/libqwayland-generic.so"_s))
        QSKIP("Qt's Wayland platform is not installed (package qt6-wayland)");
    QVERIFY(mRuntime.isValid());
    QFile::setPermissions(mRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, mRuntime.path());
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    mWeston.setProcessEnvironment(env);
    mWeston.setProcessChannelMode(QProcess::MergedChannels);
    // A phone-sized output, one fullscreen window at a time, no user configuration.
    mWeston.start(weston, {u"--backend=headless-backend.so"_s, u"--use-pixman"_s, u"--width=480"_s,
                           u"--height=800"_s, u"--shell=kiosk-shell.so"_s, u"--no-config"_s,
                           u"--socket="_s + SOCKET, u"--idle-time=0"_s});
    QElapsedTimer t;
    t.start();
    const QString socket = mRuntime.filePath(SOCKET);
    while (!QFile::exists(socket) && mWeston.state() != QProcess::NotRunning && t.elapsed() < 15000)
        QThread::msleep(50);
    if (!QFile::exists(socket)) {
        mWeston.kill();
        mWeston.waitForFinished(3000);
        const QByteArray out = mWeston.readAll().right(600);
        QSKIP(qPrintable(u"weston did not start: "_s + QString::fromLocal8Bit(out)));
    }
}

void WaylandRun::cleanupTestCase() {
    if (mWeston.state() == QProcess::NotRunning)
        return;
    mWeston.terminate();
    if (!mWeston.waitForFinished(5000)) {
        mWeston.kill();
        mWeston.waitForFinished(3000);
    }
}

void WaylandRun::first_frame_and_vnc_connection() {
    tuvi_test::XtigervncServer vnc;
    QVERIFY(vnc.start({}));
    QTemporaryDir data;
    write_capture_at_start(data.path());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, mRuntime.path());
    env.insert(u"WAYLAND_DISPLAY"_s, SOCKET);
    env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    env.insert(u"TUVI_REPORT_FIRST_PAINT"_s, u"1"_s);
    env.remove(u"DISPLAY"_s);
    AppProcess app;
    QVERIFY(app.start(QStringLiteral(TUVI_APP),
                      {u"--data-dir"_s, data.path(), u"rfb://127.0.0.1::%1"_s.arg(vnc.port())},
                      env));
    QVERIFY2(app.wait_for("first_paint", 60000), app.err().constData());
    QVERIFY2(app.wait_for("Pointer capture is not available on Wayland", 30000),
             app.err().constData());

    // The viewer got through the handshake: the server has its pixel format.
    QElapsedTimer t;
    t.start();
    while (!vnc.log().contains(u"Client pixel format"_s) && t.elapsed() < 30000)
        QTest::qWait(100);
    QVERIFY2(vnc.log().contains(u"Client pixel format"_s), qPrintable(vnc.log()));

    QCOMPARE(::kill(static_cast<pid_t>(app.pid()), SIGTERM), 0);
    QVERIFY(app.wait_end(60000));
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 0);
    qInfo().noquote() << "tuvi on Wayland said:\n" << app.err();
}

QTEST_GUILESS_MAIN(WaylandRun)
#include "wayland_run.moc"
