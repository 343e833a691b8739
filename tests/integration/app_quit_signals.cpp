// The application quits on SIGTERM, SIGINT and SIGHUP as on its window's close
// request: a panel's text changed since its last save is saved, the exit status
// is 0 and the run's temporary folder goes; the next start removes the temporary
// folders of runs that have ended.
#include "app_process.h"
#include "support/core_fixture.h"
#include "support/private_network.h"
#include "support/widget_host_file.h"

#include <QDateTime>
#include <QDir>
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

// An output that holds a value from the start (no button is down), the clipboard
// and the second of the panel's text edits.
const QString BUTTON = u"tuvi/pointer/buttons/1"_s;
const QString CLIPBOARD = u"localhost/linux/clipboard/text"_s;
const QString SECOND = u"tuvi/widget_panel_1/text_edit_widget.2/text"_s;

// A panel with two text edits, and saved connections that put the button's state
// on the clipboard at start and the clipboard's text into the second text edit at
// the first frame, after the panel has loaded: the second then holds text that its
// file does not.
void write_panel_and_connection(const QString& data) {
    CoreFixture::write_file(data + u"/etc/widget_panels.conf"_s,
                            R"({"version":0,"panels":[{"id":"1","label":"Widget Panel 1"}]})");
    const QString text_id = u"oru_widgets.text_edit_widget"_s;
    CoreFixture::write_file(
        data + u"/etc/widget_panels.d/widget_panel_1.conf"_s,
        tuvi_test::panel_file({tuvi_test::entry(0, 0, 240, 160, u"text_edit_widget.1"_s, text_id, 0,
                                                uR"({"text":"kept"})"_s),
                               tuvi_test::entry(0, 200, 240, 160, u"text_edit_widget.2"_s, text_id,
                                                0, uR"({"text":"old"})"_s)}));
    const QJsonArray connections{QJsonObject{{u"output"_s, BUTTON}, {u"input"_s, CLIPBOARD}},
                                 QJsonObject{{u"output"_s, CLIPBOARD}, {u"input"_s, SECOND}}};
    CoreFixture::write_file(
        data + u"/etc/io_ports_connector.conf"_s,
        QJsonDocument(QJsonObject{{u"version"_s, 0}, {u"connections"_s, connections}})
            .toJson(QJsonDocument::Compact));
}

// The saved text of one of the panel's widgets.
QString saved_text(const QString& data, const QString& widget) {
    const QJsonObject panel =
        QJsonDocument::fromJson(
            tuvi_test::read_all(data + u"/etc/widget_panels.d/widget_panel_1.conf"_s))
            .object();
    for (const QJsonValue& v : panel.value(u"widget_containers"_s).toArray()) {
        const QJsonObject c = v.toObject();
        if (c.value(u"widget_name"_s).toString() == widget)
            return QJsonDocument::fromJson(c.value(u"widget_config_string"_s).toString().toUtf8())
                .object()
                .value(u"text"_s)
                .toString();
    }
    return u"<no widget>"_s;
}

qint64 ended_pid() {
    QProcess p;
    p.start(u"true"_s, {});
    if (!p.waitForStarted())
        return -1;
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

QProcessEnvironment app_env() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"TUVI_REPORT_FIRST_PAINT"_s, u"1"_s);
    return env;
}

} // namespace

class AppQuitSignals : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void signal_quits_and_saves_data();
    void signal_quits_and_saves();
};

void AppQuitSignals::initTestCase() {
    if (!tuvi_test::in_private_namespace())
        QSKIP("the application scans the network at start-up: run this suite through tools/test");
}

void AppQuitSignals::signal_quits_and_saves_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("SIGTERM") << int(SIGTERM) << QByteArray("tuvi: SIGTERM, quitting");
    QTest::newRow("SIGINT") << int(SIGINT) << QByteArray("tuvi: SIGINT, quitting");
    QTest::newRow("SIGHUP") << int(SIGHUP) << QByteArray("tuvi: SIGHUP, quitting");
}

void AppQuitSignals::signal_quits_and_saves() {
    QFETCH(int, signal);
    QFETCH(QByteArray, said);
    QTemporaryDir data;
    write_panel_and_connection(data.path());
    // A folder of a run that has ended, and one of a process that still runs.
    const QString tmp = data.path() + u"/tmp/"_s;
    const QString ended = tmp + u"tuvi-%1-1700000000"_s.arg(ended_pid());
    const QString running = tmp + u"tuvi-1-1700000000"_s;
    CoreFixture::write_file(ended + u"/quibhost1/quib_data/quib.js"_s, "x");
    CoreFixture::write_file(running + u"/file"_s, "x");

    AppProcess app;
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(app.start(QStringLiteral(TUVI_APP), {u"--data-dir"_s, data.path()}, app_env()));
    QVERIFY2(app.wait_for("first_paint", 60000), app.err().constData());
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QVERIFY(!QFileInfo::exists(ended));
    QVERIFY(QFileInfo::exists(running));

    // The run's own folder is named by its process id and the second it started
    // in: one for each second it may have started in, one of which is its own.
    QStringList own;
    for (qint64 s = before; s <= after; ++s) {
        own << tmp + u"tuvi-%1-%2"_s.arg(app.pid()).arg(s);
        CoreFixture::write_file(own.last() + u"/quibhost2/quib_data/quib.js"_s, "x");
    }

    QCOMPARE(::kill(static_cast<pid_t>(app.pid()), signal), 0);
    QVERIFY2(app.wait_end(60000), app.err().constData());
    QVERIFY2(app.err().contains(said), app.err().constData());
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 0);
    QCOMPARE(saved_text(data.path(), u"text_edit_widget.2"_s), u"false"_s);
    QCOMPARE(saved_text(data.path(), u"text_edit_widget.1"_s), u"kept"_s);
    int left = 0;
    for (const QString& dir : std::as_const(own))
        left += QFileInfo::exists(dir) ? 1 : 0;
    QCOMPARE(left, own.size() - 1);

    // The next start removes the rest: their process has ended.
    AppProcess next;
    QVERIFY(next.start(QStringLiteral(TUVI_APP),
                       {u"--data-dir"_s, data.path(), u"--list-modules"_s}, app_env()));
    QVERIFY(next.wait_end(60000));
    QCOMPARE(next.process().exitCode(), 0);
    for (const QString& dir : std::as_const(own))
        QVERIFY2(!QFileInfo::exists(dir), qPrintable(dir));
    QVERIFY(QFileInfo::exists(running));
}

QTEST_GUILESS_MAIN(AppQuitSignals)
#include "app_quit_signals.moc"
