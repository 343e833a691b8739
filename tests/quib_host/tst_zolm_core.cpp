#include "quib_host/zolm_core.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quib_host;

namespace {
// Records every report as one text, in order.
struct Recorder : ZolmHandler {
    QStringList events;
    QStringList extensions{u"beep"_s};
    QString extension_result;
    QString load_result;
    QString remove_result;
    QList<QByteArray> packages;
    QList<double> progress;
    Cmdline last_extension_cmdline;

    void log(LogLevel level, const QVariant& content) override {
        static const char* names[] = {"debug", "notice", "error"};
        const QString text = content.typeId() == QMetaType::QStringList
                                 ? content.toStringList().join(u'|')
                                 : content.toString();
        events << QLatin1String(names[int(level)]) + u' ' + text;
    }
    void set_var(const QString& name, const QString& value) override {
        events << u"set_var "_s + name + u'=' + value;
    }
    bool has_zolm_extension(const QString& command) override {
        return extensions.contains(command);
    }
    QString call_zolm_extension(const QString& command, const Cmdline& cmdline) override {
        events << u"extension "_s + command;
        last_extension_cmdline = cmdline;
        return extension_result;
    }
    void update_quib_download_progress(double fraction) override { progress << fraction; }
    QString load_quib(const QByteArray& package) override {
        events << u"load_quib "_s + QString::number(package.size());
        packages << package;
        return load_result;
    }
    QString remove_quib() override {
        events << u"remove_quib"_s;
        return remove_result;
    }
    QStringList starting(const QString& prefix) const {
        QStringList out;
        for (const QString& e : events)
            if (e.startsWith(prefix))
                out << e;
        return out;
    }
    QStringList errors() const { return starting(u"error "_s); }
};

// Processes until a poll takes no step.
void drain(ZolmCore& core) {
    while (core.process() > 0) {
    }
}
} // namespace

class TstZolmCore : public QObject {
    Q_OBJECT
  private slots:
    void command_results_data();
    void command_results();
    void commands_reach_the_handler_data();
    void commands_reach_the_handler();
    void every_failure_is_logged_once();
    void block_and_line_in_one_segment();
    void block_over_many_segments();
    void load_refusal_is_logged();
    void quib_data_size_bounds_data();
    void quib_data_size_bounds();
    void ten_steps_per_poll();
    void empty_lines_and_cr();
    void extensions();
    void overlong_lines_data();
    void overlong_lines();
    void overlong_line_is_not_buffered();
    void send_queue();
};

void TstZolmCore::command_results_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("error");
    QTest::newRow("quoted set_var") << "/set_var mode 'full screen'"_ba << QString();
    QTest::newRow("set_var, three words")
        << "/set_var mode full screen"_ba << u"got more than 2 arguments"_s;
    QTest::newRow("set_var, none") << "/set_var"_ba << u"missing arguments: VAR_NAME, VAR_VALUE"_s;
    QTest::newRow("set_var, one") << "/set_var a"_ba << u"missing argument: VAR_VALUE"_s;
    QTest::newRow("load_quib, none") << "/load_quib"_ba << u"missing arguments: QUIB_DATA_SIZE"_s;
    QTest::newRow("load_quib, two") << "/load_quib 1 2"_ba << u"got more than 1 arguments"_s;
    QTest::newRow("no slash") << "set_var a b"_ba << u"no command specified (missing '/')"_s;
    QTest::newRow("slash alone") << "/"_ba << u"error parsing command line"_s;
    QTest::newRow("unclosed quote") << "/set_var a 'b"_ba << u"error parsing command line"_s;
    QTest::newRow("unknown") << "/frobnicate x"_ba << u"unknown command: frobnicate"_s;
    QTest::newRow("prefix before the slash") << "7/log_debug x"_ba << QString();
    QTest::newRow("only the first slash counts") << "a/log_debug b/c"_ba << QString();
    QTest::newRow("log_error is a success") << "/log_error boom"_ba << QString();
    QTest::newRow("remove_quib") << "/remove_quib"_ba << QString();
}

void TstZolmCore::command_results() {
    QFETCH(QByteArray, line);
    QFETCH(QString, error);
    Recorder r;
    ZolmCore core(r);
    core.receive(line + '\n');
    QCOMPARE(core.process(), 1);
    QCOMPARE(core.last_command_error(), error);
    const QString text = QString::fromUtf8(line);
    QCOMPARE(r.events.first(), u"debug "_s + text);
    if (error.isEmpty())
        QCOMPARE(r.events.last(), u"debug COMMAND_SUCCEEDED|"_s + text);
    else
        QCOMPARE(r.events.last(), u"error COMMAND_FAILED|"_s + text + u'|' + error);
    QVERIFY(!core.in_data_mode());
}

void TstZolmCore::commands_reach_the_handler_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("event"); // what the handler got between the two log lines
    QTest::newRow("quoted set_var")
        << "/set_var mode 'full screen'"_ba << u"set_var mode=full screen"_s;
    QTest::newRow("blanks kept in log_notice")
        << "/log_notice  hello   world"_ba << u"notice hello   world"_s;
    QTest::newRow("log_debug") << "/log_debug a  b"_ba << u"debug a  b"_s;
    QTest::newRow("log_error") << "/log_error --x=1 bad"_ba << u"error bad"_s;
    QTest::newRow("attributes are not arguments") << "/set_var --x=1 A B"_ba << u"set_var A=B"_s;
    QTest::newRow("-- ends attributes") << "/set_var -- --x B"_ba << u"set_var --x=B"_s;
    QTest::newRow("quote escape") << "/set_var a 'it\\'s'"_ba << u"set_var a=it's"_s;
    QTest::newRow("remove_quib") << "/remove_quib"_ba << u"remove_quib"_s;
    QTest::newRow("UTF-8") << "/set_var name 'Grüße'"_ba << u"set_var name=Grüße"_s;
}

void TstZolmCore::commands_reach_the_handler() {
    QFETCH(QByteArray, line);
    QFETCH(QString, event);
    Recorder r;
    ZolmCore core(r);
    core.receive(line + '\n');
    core.process();
    QCOMPARE(r.events.size(), 3);
    QCOMPARE(r.events[1], event);
}

void TstZolmCore::every_failure_is_logged_once() {
    Recorder r;
    ZolmCore core(r);
    core.receive("nothing\n/\n/nope\n/set_var a 1\n"_ba);
    drain(core);
    QCOMPARE(r.errors(), (QStringList{
                             u"error COMMAND_FAILED|nothing|no command specified (missing '/')"_s,
                             u"error COMMAND_FAILED|/|error parsing command line"_s,
                             u"error COMMAND_FAILED|/nope|unknown command: nope"_s,
                         }));
    QVERIFY(r.events.contains(u"set_var a=1"_s)); // the connection goes on
    QCOMPARE(core.last_command_error(), QString());
}

void TstZolmCore::block_and_line_in_one_segment() {
    Recorder r;
    ZolmCore core(r);
    core.receive("/load_quib 5\nab\ncd/log_debug x\n"_ba);
    QCOMPARE(core.process(), 3);
    QCOMPARE(r.packages, (QList<QByteArray>{"ab\ncd"_ba}));
    QCOMPARE(r.progress, (QList<double>{1.0}));
    QCOMPARE(r.events,
             (QStringList{u"debug /load_quib 5"_s, u"debug COMMAND_SUCCEEDED|/load_quib 5"_s,
                          u"load_quib 5"_s, u"debug /log_debug x"_s, u"debug x"_s,
                          u"debug COMMAND_SUCCEEDED|/log_debug x"_s}));
    QVERIFY(!core.in_data_mode());
    QCOMPARE(core.received_pending(), 0);
}

void TstZolmCore::block_over_many_segments() {
    Recorder r;
    ZolmCore core(r);
    core.receive("/load_quib 10\n0123"_ba);
    QCOMPARE(core.process(), 2);
    QVERIFY(core.in_data_mode());
    QVERIFY(r.packages.isEmpty());
    QCOMPARE(core.process(), 0); // nothing buffered: no step
    core.receive("45"_ba);
    core.process();
    core.receive("6789/set_var a b\n"_ba); // a "/" inside the block is data
    core.process();
    QCOMPARE(r.progress, (QList<double>{0.4, 0.6, 1.0}));
    QCOMPARE(r.packages, (QList<QByteArray>{"0123456789"_ba}));
    QVERIFY(r.events.contains(u"set_var a=b"_s));
}

void TstZolmCore::load_refusal_is_logged() {
    Recorder r;
    r.load_result = u"QUIB already loaded"_s;
    ZolmCore core(r);
    core.receive("/load_quib 1\nx"_ba);
    drain(core);
    QCOMPARE(r.errors(), (QStringList{u"error load_quib(): QUIB already loaded"_s}));
    QVERIFY(!core.in_data_mode());
}

void TstZolmCore::quib_data_size_bounds_data() {
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("1") << "1"_ba << true;
    QTest::newRow("64 MiB") << "67108864"_ba << true;
    QTest::newRow("leading zeros") << "007"_ba << true;
    QTest::newRow("0") << "0"_ba << false;
    QTest::newRow("negative") << "-5"_ba << false;
    QTest::newRow("plus sign") << "+5"_ba << false;
    QTest::newRow("not a number") << "abc"_ba << false;
    QTest::newRow("hex") << "0x10"_ba << false;
    QTest::newRow("digits then text") << "12k"_ba << false;
    QTest::newRow("64 MiB + 1") << "67108865"_ba << false;
    QTest::newRow("past 64 bits") << "99999999999999999999999"_ba << false;
    QTest::newRow("quoted empty") << "''"_ba << false;
}

void TstZolmCore::quib_data_size_bounds() {
    QFETCH(QByteArray, size);
    QFETCH(bool, accepted);
    Recorder r;
    ZolmCore core(r);
    core.receive("/load_quib " + size + "\n/log_debug after\n");
    core.process();
    if (accepted) {
        QVERIFY(r.errors().filter(u"QUIB_DATA_SIZE"_s).isEmpty());
        QVERIFY(!r.progress.isEmpty());
        // The block starts right after the line's LF.
        QCOMPARE(core.in_data_mode(), size.toInt() > 17);
        if (!r.packages.isEmpty())
            QCOMPARE(r.packages.first(), "/log_debug after\n"_ba.left(size.toInt()));
        QVERIFY(!r.events.contains(u"debug after"_s));
    } else {
        QVERIFY(!core.in_data_mode());
        QVERIFY(r.progress.isEmpty());
        // Refused: the next line is a command again.
        QCOMPARE(r.errors(), (QStringList{u"error COMMAND_FAILED|/load_quib "_s +
                                          QString::fromUtf8(size) + u"|invalid QUIB_DATA_SIZE"_s}));
        QVERIFY(r.events.contains(u"debug after"_s));
    }
}

void TstZolmCore::ten_steps_per_poll() {
    Recorder r;
    ZolmCore core(r);
    QByteArray segment;
    for (int i = 0; i < 12; ++i)
        segment += "/set_var v" + QByteArray::number(i) + " x\n";
    core.receive(segment);
    QCOMPARE(core.process(), 10);
    QCOMPARE(r.starting(u"set_var "_s).size(), 10);
    QCOMPARE(core.process(), 2);
    QCOMPARE(r.starting(u"set_var "_s).size(), 12);
    QCOMPARE(r.starting(u"set_var "_s).last(), u"set_var v11=x"_s);
    QCOMPARE(core.process(), 0);
}

void TstZolmCore::empty_lines_and_cr() {
    Recorder r;
    ZolmCore core(r);
    core.receive("\n\r\n/set_var a 1\r\n/set_var b 2\r\r\n/set_var c 3"_ba);
    drain(core);
    // One CR before the LF is dropped; an empty line is skipped; an unfinished line waits.
    QCOMPARE(r.starting(u"set_var "_s), (QStringList{u"set_var a=1"_s, u"set_var b=2\r"_s}));
    QCOMPARE(r.events.size(), 6);
    core.receive("\n"_ba);
    drain(core);
    QCOMPARE(r.starting(u"set_var "_s).last(), u"set_var c=3"_s);
}

void TstZolmCore::extensions() {
    Recorder r;
    ZolmCore core(r);
    core.receive("/beep --tone=440 'a b' c\n"_ba);
    core.process();
    QCOMPARE(core.last_command_error(), QString());
    QVERIFY(r.events.contains(u"extension beep"_s));
    QCOMPARE(r.last_extension_cmdline.attributes.value(u"tone"_s), u"440"_s);
    QCOMPARE(r.last_extension_cmdline.arguments, (QStringList{u"a b"_s, u"c"_s}));
    QCOMPARE(r.last_extension_cmdline.raw, u"beep --tone=440 'a b' c"_s);

    r.extension_result = u"no speaker"_s;
    core.receive("/beep\n"_ba);
    core.process();
    QCOMPARE(r.events.last(), u"error COMMAND_FAILED|/beep|no speaker"_s);

    // A built-in command is never taken for an extension of the same name.
    r.extensions << u"set_var"_s;
    core.receive("/set_var a b\n"_ba);
    core.process();
    QCOMPARE(r.starting(u"extension"_s).size(), 2);
    QVERIFY(r.events.contains(u"set_var a=b"_s));
}

void TstZolmCore::overlong_lines_data() {
    QTest::addColumn<int>("chunk"); // bytes per receive(); 0: all at once
    QTest::newRow("one segment") << 0;
    QTest::newRow("segments of 1000") << 1000;
    QTest::newRow("segments of 65536") << 65536;
    QTest::newRow("segments of 7") << 7;
}

void TstZolmCore::overlong_lines() {
    QFETCH(int, chunk);
    const QByteArray longest = "/log_debug " + QByteArray(65536 - 11, 'x');
    QByteArray stream = longest + "\n";                                     // at the cap: taken
    stream += "/log_debug " + QByteArray(65536 - 11, 'y') + "\r\n";         // over it with the CR
    stream += "/log_debug " + QByteArray(200000, 'z') + "\n/set_var a 1\n"; // far over it
    Recorder r;
    ZolmCore core(r);
    if (chunk == 0) {
        core.receive(stream);
        drain(core);
    } else {
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            core.receive(stream.mid(at, chunk));
            drain(core);
        }
    }
    QCOMPARE(r.errors(), (QStringList{u"error COMMAND_FAILED||line too long"_s,
                                      u"error COMMAND_FAILED||line too long"_s}));
    QVERIFY(r.events.contains(u"debug COMMAND_SUCCEEDED|"_s + QString::fromUtf8(longest)));
    QCOMPARE(r.events.last(), u"debug COMMAND_SUCCEEDED|/set_var a 1"_s);
    QCOMPARE(core.received_pending(), 0);
}

void TstZolmCore::overlong_line_is_not_buffered() {
    Recorder r;
    ZolmCore core(r);
    core.set_max_line(100);
    for (int i = 0; i < 1000; ++i) {
        core.receive(QByteArray(50, 'q'));
        core.process();
        QVERIFY(core.received_pending() <= 150);
    }
    QCOMPARE(r.errors().size(), 1);
    core.receive("tail\n/set_var a 1\n"_ba);
    drain(core);
    QCOMPARE(r.errors().size(), 1);
    QVERIFY(r.events.contains(u"set_var a=1"_s));
}

void TstZolmCore::send_queue() {
    Recorder r;
    ZolmCore core(r);
    core.send_data("hello "_ba);
    core.send_data("world"_ba);
    QCOMPARE(QByteArray(core.pending_send().data(), core.pending_send().size()), "hello world"_ba);
    core.sent(6);
    QCOMPARE(QByteArray(core.pending_send().data(), core.pending_send().size()), "world"_ba);
    core.sent(5);
    QVERIFY(core.pending_send().empty());
    QVERIFY(r.events.isEmpty()); // sending is not reported
}

QTEST_GUILESS_MAIN(TstZolmCore)
#include "tst_zolm_core.moc"
