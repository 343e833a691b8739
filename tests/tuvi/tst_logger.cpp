#include "tst_canvas_support.h"
#include "tuvi/logger/log_control.h"
#include "tuvi/logger/logger_module.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace tuvi_test;

class TstLogger : public QObject {
    Q_OBJECT
  private slots:
    void init() { tuvi::register_logger_scenes(); }
    void formats_entries_data();
    void formats_entries();
    void view_escapes_and_colours();
    void peer_markup_is_text();
    void view_keeps_the_last_entries_data();
    void view_keeps_the_last_entries();
    void drag_and_wheel_scroll_without_selecting();
    void view_keeps_spacing_data();
    void view_keeps_spacing();
    void view_cuts_huge_entries();
    void view_shows_and_scrolls_long_entries();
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
                           << QVariant()
                           << QVariant(src + QStringLiteral("[color=red]bad[/color]\n"));
    QTest::newRow("notice") << QStringLiteral("notice") << QVariant(QStringLiteral("hm"))
                            << QVariant()
                            << QVariant(src + QStringLiteral("[color=orange]hm[/color]\n"));
    QTest::newRow("debug, list") << QStringLiteral("debug")
                                 << QVariant(QVariantList{QStringLiteral("kill()"), 42})
                                 << QVariant() << QVariant(src + QStringLiteral("kill(), 42\n"));
    QTest::newRow("filter matches path")
        << QStringLiteral("error") << QVariant(QStringLiteral("bad"))
        << QVariant(QStringLiteral("tuvi/modules/3/vjoy"))
        << QVariant(QStringLiteral("[color=red]bad[/color]\n"));
    QTest::newRow("filter matches markup")
        << QStringLiteral("debug") << QVariant(QStringLiteral("x"))
        << QVariant(QStringLiteral("[color=grey]")) << QVariant(QStringLiteral("x\n"));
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
        cur, level, content,
        filter.isNull() ? std::nullopt : std::optional<QString>(filter.toString()));
    QCOMPARE(got.has_value(), !expected.isNull());
    if (got)
        QCOMPARE(*got, expected.toString());

    // Only "/root/tuvi" loses its "/root/" prefix.
    QObject other;
    other.setObjectName(QStringLiteral("elsewhere"));
    QCOMPARE(*tuvi::LoggerModule::format_entry(&other, QStringLiteral("debug"), QStringLiteral("y"),
                                               std::nullopt),
             QStringLiteral("[color=grey]/elsewhere[/color]\ny\n"));
}

void TstLogger::view_escapes_and_colours() {
    const tuvi::LogEntry spans = tuvi::LogControl::parse_markup(
        QStringLiteral("[color=red]<b>x</b> [color=nope]y[/color]\n[/color]z"));
    // Unknown colours stay literal, HTML is text, a stray closing tag stays text.
    QCOMPARE(spans.size(), 2);
    QCOMPARE(spans[0].text, QStringLiteral("<b>x</b> [color=nope]y"));
    QCOMPARE(spans[0].colour, QStringLiteral("red"));
    QCOMPARE(spans[1].text, QStringLiteral("\n[/color]z"));
    QCOMPARE(spans[1].colour, QString());

    tuvi::LogControl view;
    view.add_entry(QStringLiteral("[color=red]<b>x</b>[/color] plain\n"));
    QCOMPARE(view.plain_text(), QStringLiteral("<b>x</b> plain\n"));
    const tuvi::LogEntry shown = view.entry_at(0);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, QStringLiteral("<b>x</b>"));
    QCOMPARE(tuvi::LogControl::colour_of(shown[0].colour), QColor(0xff, 0x6b, 0x6b));
    QCOMPARE(shown[1].colour, QString());
}

void TstLogger::peer_markup_is_text() {
    Shell shell;
    auto* core = shell.core();
    auto* logger = qobject_cast<tuvi::LoggerModule*>(core->spawn_module(QStringLiteral("logger")));
    QVERIFY(logger);
    const QString hostile = QStringLiteral("[color=red]fake error[/color] <b>bold</b> [/color]");
    core->log_debug(core, QVariantList{QStringLiteral("_on_message_received():"), hostile});
    core->log_error(core, hostile);
    const tuvi::LogControl* log = logger->log_view();
    QCOMPARE(log->entry_count(), 2);
    const auto text_of = [](const tuvi::LogEntry& e) {
        QString t;
        for (const tuvi::LogSpan& s : e)
            t += s.text;
        return t;
    };
    QCOMPARE(text_of(log->entry_at(0)),
             QStringLiteral("tuvi\n_on_message_received():, ") + hostile);
    // Only the system's own colours: grey source, plain debug content, red error.
    const tuvi::LogEntry debug_parts = log->entry_at(0);
    QCOMPARE(debug_parts.size(), 2);
    QCOMPARE(tuvi::LogControl::colour_of(debug_parts[0].colour), QColor(0x8b, 0x98, 0xa6));
    QVERIFY(debug_parts[1].text.endsWith(hostile));
    QCOMPARE(debug_parts[1].colour, QString()); // the view's text colour
    const tuvi::LogEntry error_parts = log->entry_at(1);
    QCOMPARE(error_parts.size(), 2);
    QCOMPARE(error_parts[1].text, hostile);
    QCOMPARE(tuvi::LogControl::colour_of(error_parts[1].colour), QColor(0xff, 0x6b, 0x6b));
}

void TstLogger::view_keeps_the_last_entries_data() {
    QTest::addColumn<int>("added");
    QTest::newRow("below the bound") << 10;
    QTest::newRow("at the bound") << tuvi::LogControl::MAX_ENTRIES;
    QTest::newRow("one past") << tuvi::LogControl::MAX_ENTRIES + 1;
    QTest::newRow("far past") << tuvi::LogControl::MAX_ENTRIES * 2 + 7;
}

void TstLogger::view_keeps_the_last_entries() {
    QFETCH(int, added);
    tuvi::LogControl view;
    view.resize(400, 300);
    for (int i = 0; i < added; ++i)
        view.add_entry(tuvi::LogEntry{{QStringLiteral("src\n"), QStringLiteral("grey")},
                                      {QStringLiteral("entry %1\n").arg(i), QString()}});
    const int kept = std::min(added, tuvi::LogControl::MAX_ENTRIES);
    const int dropped = added - kept;
    QCOMPARE(view.entry_count(), kept);
    QCOMPARE(view.dropped_count(), qint64(dropped));
    QCOMPARE(view.entry_at(0).last().text, QStringLiteral("entry %1").arg(dropped));
    QCOMPARE(view.entry_at(kept - 1).last().text, QStringLiteral("entry %1").arg(added - 1));
    QCOMPARE(view.entry_at(kept - 1).first().text, QStringLiteral("src\n"));
    auto* counter = view.findChild<QLabel*>(QStringLiteral("dropped_counter"));
    QVERIFY(counter);
    QCOMPARE(counter->isHidden(), dropped == 0);
    if (dropped > 0)
        QCOMPARE(counter->text(), QString::number(dropped) +
                                      (dropped == 1 ? QStringLiteral(" older entry dropped")
                                                    : QStringLiteral(" older entries dropped")));
    // It followed the end all along.
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

void TstLogger::drag_and_wheel_scroll_without_selecting() {
    Shell shell(QSize(480, 864));
    auto* core = shell.core();
    auto* logger = qobject_cast<tuvi::LoggerModule*>(core->spawn_module(QStringLiteral("logger")));
    QVERIFY(logger);
    for (int i = 0; i < 300; ++i)
        core->log_debug(core, QStringLiteral("line %1").arg(i));
    tuvi::LogControl* log = logger->log_view();
    QScrollBar* bar = log->verticalScrollBar();
    QVERIFY(bar->maximum() > 50);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(bar->width() >= 24);

    // A finger drag down on the text moves it down: earlier lines come into view.
    tuvi::Canvas* canvas = logger->canvas();
    const QPointF start = QPointF(log->viewport()->mapTo(canvas->content(), QPoint(100, 100)));
    canvas->update_input(0, start, true);
    for (int dy = 20; dy <= 200; dy += 20)
        canvas->update_input(0, start + QPointF(0, dy), std::nullopt);
    canvas->update_input(0, start + QPointF(0, 200), false);
    const int lines = 200 / log->fontMetrics().lineSpacing();
    QCOMPARE(bar->value(), bar->maximum() - lines);

    // Not at the end: a new entry does not move the view.
    const int held = bar->value();
    core->log_debug(core, QStringLiteral("more"));
    QCOMPARE(bar->value(), held);

    // The wheel through the desktop window scrolls the log further up.
    tuvi::CanvasWindow* window = shell.wm->window();
    QCOMPARE(window->get_canvas(), canvas);
    const QPointF at = canvas_to_view(window, shell.view, start);
    const QPoint local = window->mapFrom(shell.view, at.toPoint());
    QWheelEvent wheel(local, window->mapToGlobal(local), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window, &wheel);
    QVERIFY(wheel.isAccepted());
    QCOMPARE(bar->value(), held - QApplication::wheelScrollLines());
}

void TstLogger::view_keeps_spacing_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");
    QTest::newRow("runs of spaces") << QStringLiteral("a  b   c\n") << QStringLiteral("a  b   c\n");
    QTest::newRow("leading spaces")
        << QStringLiteral("  x\n   y\n") << QStringLiteral("  x\n   y\n");
    QTest::newRow("inside colour")
        << QStringLiteral("[color=red]id:  7[/color]\n") << QStringLiteral("id:  7\n");
}

void TstLogger::view_keeps_spacing() {
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    tuvi::LogControl view;
    view.add_entry(QStringLiteral("start\n"));
    view.add_entry(entry);
    QCOMPARE(view.plain_text(), QStringLiteral("start\n") + shown);
}

void TstLogger::view_cuts_huge_entries() {
    tuvi::LogControl view;
    const qsizetype size = 200000;
    view.add_entry(QStringLiteral("[color=red]") + QString(size, QLatin1Char('x')) +
                   QStringLiteral("[/color]\n"));
    view.add_entry(QStringLiteral("next\n"));
    const QString text = view.plain_text();
    const qsizetype shown_x = text.section(QLatin1Char('\n'), 0, 0).count(QLatin1Char('x'));
    // The cut counts the characters shown (markup is not shown), the line feed included.
    QCOMPARE(shown_x, tuvi::LogControl::MAX_ENTRY_CHARS);
    const QString note = QStringLiteral("\u2026 (") +
                         QString::number(size + 1 - tuvi::LogControl::MAX_ENTRY_CHARS) +
                         QStringLiteral(" more characters)\n");
    QVERIFY2(text.endsWith(note + QStringLiteral("next\n")), qPrintable(text.right(80)));
}

// Pixels of the view whose colour leans to red, green (the rest is text colour
// on the base colour, both grey).
static QPair<int, int> red_and_green(tuvi::LogControl& view) {
    const QImage image = view.viewport()->grab().toImage();
    int red = 0, green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() - c.green() > 60;
            green += c.green() - c.red() > 60;
        }
    return {red, green};
}

void TstLogger::view_shows_and_scrolls_long_entries() {
    tuvi::LogControl view;
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::gray);
    view.setPalette(palette);
    view.resize(400, 300);
    view.show();
    const QString body = QString(3000, QLatin1Char('#'));
    view.add_entry(tuvi::LogEntry{{body + QLatin1Char('\n'), QStringLiteral("green")}});
    for (int i = 1; i < tuvi::LogControl::MAX_ENTRIES - 1; ++i)
        view.add_entry(tuvi::LogEntry{{QStringLiteral("src\n"), QStringLiteral("grey")},
                                      {body + QLatin1Char('\n'), QString()}});
    view.add_entry(tuvi::LogEntry{{body + QStringLiteral(" end\n"), QStringLiteral("red")}});
    QScrollBar* bar = view.verticalScrollBar();

    // At the end: the last (red) entry is shown down to its last line.
    auto [red, green] = red_and_green(view);
    QVERIFY2(red > 100, qPrintable(QString::number(red)));
    QCOMPARE(green, 0);
    QCOMPARE(bar->value(), bar->maximum());
    // Only what is in view is laid out; an entry of 3000 characters fills more
    // than a 300-pixel view at this width.
    QVERIFY2(view.laid_out_count() <= 2, qPrintable(QString::number(view.laid_out_count())));
    const int lines_of_one = bar->maximum() / (tuvi::LogControl::MAX_ENTRIES - 1);
    QVERIFY2(lines_of_one > 10, qPrintable(QString::number(bar->maximum())));

    // The top shows the first (green) entry.
    bar->setValue(0);
    std::tie(red, green) = red_and_green(view);
    QVERIFY(green > 100);
    QCOMPARE(red, 0);
    QVERIFY(view.laid_out_count() <= 2);

    // Back at the end, it follows new entries again.
    bar->setValue(bar->maximum());
    view.add_entry(tuvi::LogEntry{{QStringLiteral("after\n"), QString()}});
    std::tie(red, green) = red_and_green(view);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(red > 0); // the red entry's end is just above the new line
    QCOMPARE(view.entry_count(), tuvi::LogControl::MAX_ENTRIES);
    QCOMPARE(view.dropped_count(), qint64(1));
}

void TstLogger::spawned_logger_shows_and_filters() {
    Shell shell;
    auto* core = shell.core();
    auto* logger = qobject_cast<tuvi::LoggerModule*>(core->spawn_module(QStringLiteral("logger")));
    QVERIFY(logger);
    auto* filtered = qobject_cast<tuvi::LoggerModule*>(
        core->spawn_module(QStringLiteral("logger"), QStringLiteral("vlog")));
    filtered->set_filter(QStringLiteral("modules/1/logger"));
    const QVariantMap props = core->get_task_properties(logger->task_id()).toMap();
    QCOMPARE(props.value(QStringLiteral("name")).toString(), QStringLiteral("Logger"));
    QVERIFY(!props.value(QStringLiteral("icon")).value<QImage>().isNull());
    QCOMPARE(shell.wm->window()->get_canvas(), filtered->canvas());
    QCOMPARE(logger->canvas()->content()->objectName(), QStringLiteral("logger_gui"));

    core->log_error(logger, QStringLiteral("broken"));
    core->log_debug(core, QStringLiteral("plain"));
    const QString all = logger->log_view()->plain_text();
    QVERIFY(all.contains(QStringLiteral("tuvi/modules/1/logger\nbroken\n")));
    QVERIFY(all.contains(QStringLiteral("tuvi\nplain")));
    const tuvi::LogControl* log = logger->log_view();
    QCOMPARE(tuvi::LogControl::colour_of(log->entry_at(log->entry_count() - 2).last().colour),
             QColor(0xff, 0x6b, 0x6b));
    const QString only = filtered->log_view()->plain_text();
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
