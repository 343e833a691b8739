// The application under a Wayland compositor (run through tests/support/weston-run):
// it paints its first frame, opens a VNC connection to a real server, says that
// pointer capture is not available there, and quits on SIGTERM.
#include "app_process.h"
#include "support/core_fixture.h"
#include "support/private_network.h"
#include "support/widget_host_file.h"
#include "support/xtigervnc_server.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace Qt::StringLiterals;
using tuvi_test::AppProcess;
using tuvi_test::CoreFixture;

namespace {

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
    void first_frame_and_vnc_connection();
};

void WaylandRun::initTestCase() {
    if (!tuvi_test::in_private_namespace())
        QSKIP("the application scans the network at start-up: run this suite through tools/test");
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        QSKIP("needs a Wayland compositor: run it through tests/support/weston-run");
}

void WaylandRun::first_frame_and_vnc_connection() {
    tuvi_test::XtigervncServer vnc;
    QVERIFY(vnc.start({}));
    QTemporaryDir data;
    write_capture_at_start(data.path());

    // weston-run has set the compositor's socket and QT_QPA_PLATFORM=wayland.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TUVI_REPORT_FIRST_PAINT"_s, u"1"_s);
    env.insert(u"WAYLAND_DEBUG"_s, u"client"_s); // the requests it sends, on standard error
    AppProcess app;
    QVERIFY(app.start(QStringLiteral(TUVI_APP),
                      {u"--data-dir"_s, data.path(), u"rfb://127.0.0.1::%1"_s.arg(vnc.port())},
                      env));
    QVERIFY2(app.wait_for("first_paint", 60000), app.err().right(4000).constData());
    // The window names its desktop entry: the shell finds its icon and name by it.
    QVERIFY2(app.err().contains(R"(set_app_id("org.tuvi.tuvi"))"),
             app.err().right(4000).constData());
    QVERIFY2(app.wait_for("Pointer capture is not available on Wayland", 30000),
             app.err().right(4000).constData());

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
    const QList<QByteArray> said = app.err().split('\n');
    QByteArrayList own;
    for (const QByteArray& line : said)
        if (!line.startsWith('['))
            own << line;
    qInfo().noquote() << "tuvi on Wayland said:\n" << own.join('\n');
}

QTEST_GUILESS_MAIN(WaylandRun)
#include "wayland_run.moc"
