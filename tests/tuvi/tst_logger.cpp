#include "tst_canvas_support.h"
#include "tuvi/logger/log_control.h"
#include "tuvi/logger/logger_module.h"

#include <QPointer>
#include <QTest>

using namespace tuvi_test;

class TstLogger : public QObject {
    Q_OBJECT
private slots:
    void init() { tuvi::register_logger_scenes(); }
    void formats_entries_data();
    void formats_entries();
    void view_escapes_and_colours();
    void view_keeps_spacing_data();
    void view_keeps_spacing();
    void view_cuts_huge_entries();
    void spawned_logger_shows_and_filters();
    void kill_removes_task_and_module();
};

void TstLogger::formats_entries_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<QVariant>("content");
    QTest::addColumn<QVariant>("filter");
    QTest::addColumn<QVariant>("expected");
    const QString src = QStringLiteral("[color=grey]tuvi/modules/3/vjoy[/color]\n");
    QTest::newRow("error") << QStringLiteral("error") << QVariant(QStringLiteral("bad"))
                           << QVariant() << QVariant(src + QStringLiteral("[color=red]bad[/color]\n"));
    QTest::newRow("notice") << QStringLiteral("notice") << QVariant(QStringLiteral("hm")) << QVariant()
                            << QVariant(src + QStringLiteral("[color=orange]hm[/color]\n"));
    QTest::newRow("debug, list") << QStringLiteral("debug")
                                 << QVariant(QVariantList{QStringLiteral("kill()"), 42}) << QVariant()
                                 << QVariant(src + QStringLiteral("kill(), 42\n"));
    QTest::newRow("filter matches path") << QStringLiteral("error") << QVariant(QStringLiteral("bad"))
                                         << QVariant(QStringLiteral("tuvi/modules/3/vjoy"))
                                         << QVariant(QStringLiteral("[color=red]bad[/color]\n"));
    QTest::newRow("filter matches markup") << QStringLiteral("debug") << QVariant(QStringLiteral("x"))
                                           << QVariant(QStringLiteral("[color=grey]"))
                                           << QVariant(QStringLiteral("x\n"));
    QTest::newRow("filter drops") << QStringLiteral("error") << QVariant(QStringLiteral("bad"))
                                  << QVariant(QStringLiteral("tuvi/modules/4")) << QVariant();
}

void TstLogger::formats_entries() {
    QFETCH(QString, level);
    QFETCH(QVariant, content);
    QFETCH(QVariant, filter);
    QFETCH(QVariant, expected);
    QObject root;
    root.setObjectName(QStringLiteral("root"));
    QObject* cur = &root;
    for (const char* name : {"tuvi", "modules", "3", "vjoy"}) {
        auto* next = new QObject(cur);
        next->setObjectName(QLatin1String(name));
        cur = next;
    }
    const auto got = tuvi::LoggerModule::format_entry(
        cur, level, content, filter.isNull() ? std::nullopt : std::optional<QString>(filter.toString()));
    QCOMPARE(got.has_value(), !expected.isNull());
    if (got)
        QCOMPARE(*got, expected.toString());

    // Only "/root/tuvi" loses its "/root/" prefix.
    QObject other;
    other.setObjectName(QStringLiteral("elsewhere"));
    QCOMPARE(*tuvi::LoggerModule::format_entry(&other, QStringLiteral("debug"), QStringLiteral("y"), std::nullopt),
             QStringLiteral("[color=grey]/elsewhere[/color]\ny\n"));
}

void TstLogger::view_escapes_and_colours() {
    const QString html = tuvi::LogControl::to_html(
        QStringLiteral("[color=red]<b>x</b> [color=nope]y[/color]\n[/color]z"));
    QVERIFY(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));    // markup of contents is text
    QVERIFY(html.contains(QStringLiteral("[color=nope]y")));          // unknown colours stay literal
    QCOMPARE(html.count(QStringLiteral("<span")), 1);
    QCOMPARE(html.count(QStringLiteral("</span>")), 1);
    QVERIFY(html.endsWith(QStringLiteral("z")));                      // a stray closing tag stays text
    QVERIFY(html.contains(QStringLiteral("<br>")));
}

void TstLogger::view_keeps_spacing_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");
    QTest::newRow("runs of spaces") << QStringLiteral("a  b   c\n") << QStringLiteral("a  b   c\n");
    QTest::newRow("leading spaces") << QStringLiteral("  x\n   y\n") << QStringLiteral("  x\n   y\n");
    QTest::newRow("inside colour") << QStringLiteral("[color=red]id:  7[/color]\n") << QStringLiteral("id:  7\n");
}

void TstLogger::view_keeps_spacing() {
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    tuvi::LogControl view;
    view.add_entry(QStringLiteral("start\n"));
    view.add_entry(entry);
    QCOMPARE(view.toPlainText(), QStringLiteral("start\n") + shown);
}

void TstLogger::view_cuts_huge_entries() {
    tuvi::LogControl view;
    const qsizetype size = 200000;
    view.add_entry(QStringLiteral("[color=red]") + QString(size, QLatin1Char('x')) + QStringLiteral("[/color]\n"));
    view.add_entry(QStringLiteral("next\n"));
    const QString text = view.toPlainText();
    const qsizetype shown_x = text.section(QLatin1Char('\n'), 0, 0).count(QLatin1Char('x'));
    QCOMPARE(shown_x, tuvi::LogControl::MAX_ENTRY_CHARS - qsizetype(sizeof("[color=red]") - 1));
    const QString note = QStringLiteral("\u2026 (") +
                         QString::number(size + 20 - tuvi::LogControl::MAX_ENTRY_CHARS) +
                         QStringLiteral(" more characters)\n");
    QVERIFY2(text.endsWith(note + QStringLiteral("next\n")), qPrintable(text.right(80)));
}

void TstLogger::spawned_logger_shows_and_filters() {
    Shell shell;
    auto* core = shell.core();
    auto* logger = qobject_cast<tuvi::LoggerModule*>(core->spawn_module(QStringLiteral("logger")));
    QVERIFY(logger);
    auto* filtered = qobject_cast<tuvi::LoggerModule*>(core->spawn_module(QStringLiteral("logger"), QStringLiteral("vlog")));
    filtered->set_filter(QStringLiteral("modules/1/logger"));
    const QVariantMap props = core->get_task_properties(logger->task_id()).toMap();
    QCOMPARE(props.value(QStringLiteral("name")).toString(), QStringLiteral("Logger"));
    QVERIFY(!props.value(QStringLiteral("icon")).value<QImage>().isNull());
    QCOMPARE(shell.wm->window()->get_canvas(), filtered->canvas());
    QCOMPARE(logger->canvas()->content()->objectName(), QStringLiteral("logger_gui"));

    core->log_error(logger, QStringLiteral("broken"));
    core->log_debug(core, QStringLiteral("plain"));
    const QString all = logger->log_view()->toPlainText();
    QVERIFY(all.contains(QStringLiteral("tuvi/modules/1/logger\nbroken\n")));
    QVERIFY(all.contains(QStringLiteral("tuvi\nplain")));
    QVERIFY(logger->log_view()->toHtml().contains(QStringLiteral("#ff6b6b")));
    const QString only = filtered->log_view()->toPlainText();
    QVERIFY(only.contains(QStringLiteral("broken")));
    QVERIFY(!only.contains(QStringLiteral("plain")));
    QVERIFY(!only.contains(QStringLiteral("modules/1/logger")));
}

void TstLogger::kill_removes_task_and_module() {
    Shell shell;
    auto* core = shell.core();
    QPointer<tuvi::LoggerModule> logger =
        qobject_cast<tuvi::LoggerModule*>(core->spawn_module(QStringLiteral("logger")));
    const int id = logger->task_id();
    QObject* holder = logger->parent();
    logger->kill();
    QVERIFY(core->get_task_properties(id).isNull());
    QVERIFY(!shell.wm->window()->has_canvas());
    QVERIFY(holder->children().isEmpty()); // the holder stays, empty
    const auto& log = shell.fixture->log();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.last().level, QStringLiteral("debug"));
    QCOMPARE(log.last().content, QVariant(QVariantList{QStringLiteral("kill()")}));
    shell.fixture->engine().flush_end_of_frame();
    QVERIFY(logger.isNull());
}

QTEST_MAIN(TstLogger)
#include "tst_logger.moc"
