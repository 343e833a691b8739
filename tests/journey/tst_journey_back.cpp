// Back and quit as a person gives them: Escape on every task only goes back (the
// application keeps running), and Ctrl+Q ends it with every module's state
// saved, so a panel's text is there again at the next start.
#include "journey_harness.h"
#include "support/private_network.h"
#include "support/xtigervnc_server.h"

#include <QtTest>
#include <optional>

using namespace journey;

namespace {

void add_sizes() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("480x800") << QSize(480, 800);
    QTest::newRow("1280x800") << QSize(1280, 800);
}

} // namespace

class JourneyBack : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void escape_on_every_task_keeps_running_data() { add_sizes(); }
    void escape_on_every_task_keeps_running();
    void ctrl_q_keeps_a_panel_text_data() { add_sizes(); }
    void ctrl_q_keeps_a_panel_text();

  private:
    std::unique_ptr<Xvfb> mScreen;
    std::unique_ptr<QTemporaryDir> mData;
};

void JourneyBack::initTestCase() {
    JOURNEY_REQUIRE_PRIVATE_NETWORK();
}

void JourneyBack::init() {
    QFETCH(QSize, screen);
    mScreen = std::make_unique<Xvfb>();
    QVERIFY2(mScreen->start(screen), "Xvfb did not start");
    mData = std::make_unique<QTemporaryDir>();
}

void JourneyBack::cleanup() {
    mScreen.reset();
    mData.reset();
}

void JourneyBack::escape_on_every_task_keeps_running() {
    // Besides the start-up tasks: a connected desktop, a desktop and a vJoy client
    // asking for their server, and the log.
    tuvi_test::XtigervncServer desk;
    QVERIFY2(desk.start({}), "Xtigervnc did not start");
    App app(*mScreen, mData->path());
    QVERIFY2(app.start({QStringLiteral("rfb://127.0.0.1::%1").arg(desk.port()),
                        QStringLiteral("rfb"), QStringLiteral("vjoy")},
                       {QStringLiteral("TUVI_DEBUG_SPAWN=logger")}),
             qPrintable(app.output()));
    // Tasks with a name have an item on the task bar (widget factories have none).
    const auto named_tasks = [](const State& s) {
        QList<QPair<int, QString>> out;
        for (const QJsonValue& v : s.value(QLatin1String("tasks")).toArray()) {
            const QJsonObject t = v.toObject();
            if (!t.value(QLatin1String("name")).toString().isEmpty())
                out.append({t.value(QLatin1String("id")).toInt(),
                            t.value(QLatin1String("name")).toString()});
        }
        return out;
    };
    const State first = app.wait_state(
        [&](const State& s) {
            // The viewer given a server is named by its host, the one asking is not.
            return task_count(s, QStringLiteral("VNC 127.0.0.1")) == 1 &&
                   task_count(s, QStringLiteral("Orvel VNC")) == 1 &&
                   task_id(s, QStringLiteral("Remote Connector")) > 0 && named_tasks(s).size() >= 7;
        },
        20000);
    QVERIFY2(!first.isEmpty(), qPrintable(describe(app.state())));

    // The task's item on the bar: nothing when the task is gone, an empty
    // rectangle while the item is scrolled out of sight.
    const auto item_of = [](const State& s, int id) -> std::optional<QRect> {
        for (const QJsonValue& v : s.value(QLatin1String("tasks")).toArray())
            if (v.toObject().value(QLatin1String("id")).toInt() == id)
                return rect_of(v.toObject());
        return std::nullopt;
    };
    for (const auto& [id, name] : named_tasks(first)) {
        // On a narrow screen the item may lie beyond the bar's edge: the bar is
        // dragged towards it until a tap reaches it.
        bool shown = false;
        bool gone = false;
        for (int attempt = 0; attempt < 8 && !shown && !gone; ++attempt) {
            const State s = app.state();
            const std::optional<QRect> item = item_of(s, id);
            gone = !item;
            if (gone)
                break;
            if (!item->isEmpty() && app.click(item->center()) && app.wait_active_id(id, 1500)) {
                shown = true;
                break;
            }
            // The bar is dragged so that the item comes towards its middle.
            const QRect bar = task_bar_rect(s);
            const int step = whole_item_of(s, id).center().x() < bar.center().x()
                                 ? bar.width() / 4
                                 : -bar.width() / 4;
            app.drag({bar.center().x() - step, bar.center().y()},
                     {bar.center().x() + step, bar.center().y()});
        }
        if (gone)
            continue; // an earlier back request closed it
        QVERIFY2(app.running(), qPrintable(app.output()));
        QVERIFY2(shown, qPrintable(name + QLatin1Char('\n') + describe(app.state())));
        // The second Escape comes when the first one has gone back as far as it goes.
        for (int press = 1; press <= 2; ++press) {
            QVERIFY(app.key({QStringLiteral("Escape")}));
            QTest::qWait(500);
            const State after = app.state();
            QVERIFY2(!after.isEmpty(), qPrintable(QStringLiteral("Escape %1 on task %2 (%3) ended "
                                                                 "the application\n")
                                                      .arg(press)
                                                      .arg(id)
                                                      .arg(name) +
                                                  app.output()));
            // A back request no task takes shows the task bar.
            QVERIFY2(after.value(QLatin1String("taskbar_visible")).toBool(), qPrintable(name));
        }
    }
    QVERIFY(app.running());
}

void JourneyBack::ctrl_q_keeps_a_panel_text() {
    const QString text = QStringLiteral("kept across quit");
    const QString editor = QStringLiteral("QPlainTextEdit");
    {
        App app(*mScreen, mData->path());
        QVERIFY2(app.start(), qPrintable(app.output()));
        QVERIFY(app.tap_task(QStringLiteral("Widget Panels")));
        QVERIFY(app.wait_active(QStringLiteral("Widget Panels")));
        QVERIFY(app.tap_text({QStringLiteral("New")}, 10000, QStringLiteral("QPushButton")));
        QVERIFY2(app.wait_active(QStringLiteral("Widget Panel 1")),
                 qPrintable(describe(app.state())));
        QVERIFY(app.tap_text({QStringLiteral("Add")}, 10000, QStringLiteral("QPushButton")));
        QVERIFY2(app.tap_text({QStringLiteral("Text Edit")}), qPrintable(describe(app.state())));
        const Control edit = app.wait_control({}, 10000, editor);
        QVERIFY2(!edit.isEmpty(), qPrintable(describe(app.state())));
        QVERIFY(app.tap(edit));
        QVERIFY(app.type(text));
        QVERIFY2(!app.wait_control({text}, 10000, editor).isEmpty(),
                 qPrintable(describe(app.state())));
        QVERIFY(app.key({QStringLiteral("ctrl+q")}));
        const int rc = app.wait_exit(15000);
        QVERIFY2(rc == 0, qPrintable(QStringLiteral("Ctrl+Q: exit code %1 (-1: still running or "
                                                    "crashed)\n")
                                         .arg(rc) +
                                     app.output()));
    }
    App again(*mScreen, mData->path());
    QVERIFY2(again.start(), qPrintable(again.output()));
    QVERIFY2(again.tap_task(QStringLiteral("Widget Panel 1")), qPrintable(describe(again.state())));
    QVERIFY(again.wait_active(QStringLiteral("Widget Panel 1")));
    QVERIFY2(!again.wait_control({text}, 10000, editor).isEmpty(),
             qPrintable(describe(again.state())));
}

QTEST_GUILESS_MAIN(JourneyBack)
#include "tst_journey_back.moc"
