// Hostile quib packages run through the real host: pushed over a loopback ZOLM
// stream, confirmed, then driven through the access point's commands. Each
// must leave the host responsive, read no file outside its package and grow the
// process by a bounded amount; a canary quib on the same host runs afterwards.

#include "quib_host_harness.h"

#include "quib_host/script_watchdog.h"
#include "support/valgrind.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QImage>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace quib_host;
using quib_test::Harness;

namespace {

QByteArray form(const QByteArray& body) {
    return R"(<ui version="4.0"><widget class="QWidget" name="main">
 <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>200</height></rect></property>
 <layout class="QVBoxLayout" name="column">)"_ba +
           body + "</layout></widget></ui>"_ba;
}

const QByteArray LABEL_FORM = form(R"(<item><widget class="QLabel" name="label"/></item>)"_ba);

QByteArray many_labels(int n) {
    QByteArray body;
    for (int i = 0; i < n; ++i)
        body += "<item><widget class=\"QLabel\" name=\"l" + QByteArray::number(i) + "\"/></item>";
    return form(body);
}

QByteArray nested_frames(int n) {
    QByteArray open, close;
    for (int i = 0; i < n; ++i) {
        open += "<widget class=\"QFrame\" name=\"f" + QByteArray::number(i) + "\">";
        close += "</widget>";
    }
    return form("<item>" + open + close + "</item>");
}

const QByteArray CANARY_JS = R"(quib_host_api.send("canary\n", "$0");)"_ba;

// Opens of files in one directory.
class OpenWatch {
  public:
    explicit OpenWatch(const QString& dir) : mFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (mFd >= 0)
            inotify_add_watch(mFd, QFile::encodeName(dir).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (mFd >= 0)
            close(mFd);
    }
    int opens() {
        char buf[4096];
        ssize_t n;
        while (mFd >= 0 && (n = read(mFd, buf, sizeof buf)) > 0)
            for (ssize_t i = 0; i < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
                mOpens += e->len > 0;
                i += ssize_t(sizeof(inotify_event) + e->len);
            }
        return mOpens;
    }

  private:
    int mFd;
    int mOpens = 0;
};

} // namespace

class TstQuibSandbox : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void hostile_package_then_canary_data();
    void hostile_package_then_canary();

  private:
    // Event loop turns and test time until pred holds; the longest turn in ms.
    bool run_until(Harness& h, const std::function<bool()>& pred, int rounds, qint64* longest);
};

void TstQuibSandbox::initTestCase() {
    tuvi::register_scenes();
    quib_host::register_scenes();
}

bool TstQuibSandbox::run_until(Harness& h, const std::function<bool()>& pred, int rounds,
                               qint64* longest) {
    QElapsedTimer turn;
    for (int i = 0; i < rounds && !pred(); ++i) {
        turn.start();
        QCoreApplication::processEvents();
        h.world.engine().advance(0.05);
        *longest = std::max(*longest, turn.elapsed());
    }
    return pred();
}

void TstQuibSandbox::hostile_package_then_canary_data() {
    QTest::addColumn<QByteArray>("ui");
    QTest::addColumn<QByteArray>("js");
    QTest::addColumn<QByteArray>("commands"); // ZOLM lines from the access point
    QTest::addColumn<QString>("logged");      // an error the host logs
    QTest::newRow("forbidden class")
        << form(R"(<item><widget class="QTextBrowser" name="b"/></item>)"_ba) << QByteArray()
        << QByteArray() << u"class QTextBrowser is not allowed"_s;
    QTest::newRow("endless loop") << LABEL_FORM << "for (;;) {}"_ba << QByteArray()
                                  << u"script interrupted at quib.js (top level)"_s;
    QTest::newRow("endless loop in a handler")
        << LABEL_FORM << "quib_host_api.var_changed1.connect(function () { for (;;) {} });"_ba
        << "/set_var a 1\n"_ba << u"script interrupted at quib.js:1"_s;
    QTest::newRow("recursion") << LABEL_FORM << "function f() { return f() + 1; } f();"_ba
                               << QByteArray() << u"script error at quib.js:1"_s;
    QTest::newRow("rich text image outside the package")
        << LABEL_FORM << R"(label.text = '<img src="BAIT/red.png">';)"_ba << QByteArray()
        << u"rich text resource refused, outside the package"_s;
    QTest::newRow("tooltip image outside the package")
        << LABEL_FORM << R"(label.toolTip = '<img src="BAIT/red.png">';)"_ba << QByteArray()
        << u"rich text resource refused, outside the package"_s;
    QTest::newRow("style sheet image outside the package")
        << LABEL_FORM
        << R"(main.styleSheet = 'QWidget { background-image: url(BAIT/red.png) }';)"_ba
        << QByteArray() << u"style sheet image outside the package"_s;
    QTest::newRow("extension result whose toString loops")
        << LABEL_FORM << R"(quib_host_api.add_zolm_extension("ping", { run: function () {
    return { toString: function () { for (;;) {} } }; } }, "run");)"_ba
        << "/ping\n"_ba << u"script interrupted at a result the host converts to text"_s;
    QTest::newRow("60,000 sibling labels") << many_labels(60000) << QByteArray() << QByteArray()
                                           << u"the form has more than 5000 elements"_s;
    QTest::newRow("2,000 nested frames") << nested_frames(2000) << QByteArray() << QByteArray()
                                         << u"the form nests deeper than 64 elements"_s;
    QTest::newRow("set_var re-entered from var_changed1")
        << LABEL_FORM << R"(quib_host_api.var_changed1.connect(function (name) {
    quib_host_api.set_var(name, String(Number(quib_host_api.get_var(name)) + 1)); });)"_ba
        << "/set_var depth 0\n"_ba << u"script re-entered more than 32 calls deep"_s;
}

void TstQuibSandbox::hostile_package_then_canary() {
    QFETCH(QByteArray, ui);
    QFETCH(QByteArray, js);
    QFETCH(QByteArray, commands);
    QFETCH(QString, logged);
    QTemporaryDir bait;
    QImage red(40, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(bait.filePath(u"red.png"_s)));
    OpenWatch watch(bait.path());

    Harness h;
    QVERIFY(h.spawn_open());
    h.host->set_instancer(runtime_instancer());
    QTcpSocket* s = h.accepted_stream();
    QVERIFY(s);
    const int64_t rss = ScriptWatchdog::resident_bytes();
    qint64 longest = 0;

    QList<QPair<QByteArray, QByteArray>> files{{"quib.ui", ui}};
    if (!js.isNull())
        files << qMakePair("quib.js"_ba,
                           QByteArray(js).replace("BAIT", QFile::encodeName(bait.path())));
    const QByteArray pkg = quib_test::package(files);
    s->write("/load_quib " + QByteArray::number(pkg.size()) + "\n" + pkg);
    QVERIFY(run_until(
        h, [&] { return h.host->awaiting_confirmation(); }, 600, &longest));
    QElapsedTimer confirm;
    confirm.start();
    h.host->confirm_run();
    longest = std::max(longest, confirm.elapsed());
    if (QWidget* root = h.host->quib_root()) {
        // What a user's screen would do with it: lay out, paint, hover for tooltips.
        root->show();
        for (QWidget* w : root->findChildren<QWidget*>()) {
            (void)w->sizeHint();
            w->repaint();
            if (!w->toolTip().isEmpty()) {
                QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
                QApplication::sendEvent(w, &help);
            }
        }
    }
    if (!commands.isEmpty())
        s->write(commands);
    const bool seen = run_until(
        h, [&] { return h.texts(u"error"_s).join(u'\n').contains(logged); }, 100, &longest);
    QVERIFY2(seen, qPrintable(h.texts(u"error"_s).join(u'\n')));
    QCOMPARE(watch.opens(), 0);
    // Valgrind slows plain work some thirty times.
    const qint64 turn_limit = tuvi_test::under_valgrind() ? 60000 : 2000;
    QVERIFY2(longest < turn_limit, qPrintable(u"an event loop turn took %1 ms"_s.arg(longest)));
    const int64_t grown = ScriptWatchdog::resident_bytes() - rss;
    qInfo("longest event loop turn %lld ms, RSS growth %lld MiB", static_cast<long long>(longest),
          static_cast<long long>(grown >> 20));
    QVERIFY2(grown < (int64_t(400) << 20), qPrintable(u"RSS grew by %1 MiB"_s.arg(grown >> 20)));

    // The canary quib runs on the same host.
    if (h.host->quib()) {
        s->write("/remove_quib\n");
        QVERIFY(run_until(
            h, [&] { return !h.host->quib(); }, 100, &longest));
    }
    const QByteArray canary = quib_test::package({{"quib.ui", LABEL_FORM}, {"quib.js", CANARY_JS}});
    s->write("/load_quib " + QByteArray::number(canary.size()) + "\n" + canary);
    QVERIFY(run_until(
        h, [&] { return h.host->awaiting_confirmation(); }, 300, &longest));
    h.host->confirm_run();
    QVERIFY(h.host->quib());
    QByteArray got;
    QVERIFY(run_until(
        h,
        [&] {
            got += s->readAll();
            return got.contains("canary\n");
        },
        300, &longest));
}

QTEST_MAIN(TstQuibSandbox)
#include "tst_quib_sandbox.moc"
