#include "vjoyctrl/control_message.h"
#include "vjoyctrl/line_splitter.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace vjoyctrl;

class TstLineSplitter : public QObject {
    Q_OBJECT
  private slots:
    void budget_and_chunks_data();
    void budget_and_chunks();
    void overlong_lines_are_dropped();
    void invalid_utf8_is_dropped();
    void front_consumption_keeps_storage_bounded();
    void control_messages_data();
    void control_messages();
};

namespace {
struct Result {
    QStringList lines;
    QList<LineSplitter::Error> errors;
};

// Runs split() once per tick with the real budget; returns what each tick emitted.
QList<QStringList> run_ticks(LineSplitter& s, const QList<QByteArray>& chunks_per_tick) {
    QList<QStringList> out;
    for (const QByteArray& chunk : chunks_per_tick) {
        s.append(chunk);
        QStringList lines;
        s.split(LineSplitter::LINES_PER_TICK, [&](const QString& l) { lines << l; });
        out << lines;
    }
    return out;
}
} // namespace

void TstLineSplitter::budget_and_chunks_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QStringList>>("ticks");

    QTest::newRow("two lines in one segment")
        << QList<QByteArray>{"a 1\nb 2\n"} << QList<QStringList>{{u"a 1"_s, u"b 2"_s}};
    QTest::newRow("line split over segments")
        << QList<QByteArray>{"init ho", "st 5000", " 7\nx"}
        << QList<QStringList>{{}, {}, {u"init host 5000 7"_s}};

    QByteArray twelve;
    QStringList first_ten, last_two;
    for (int i = 0; i < 12; ++i) {
        twelve += "l" + QByteArray::number(i) + "\n";
        (i < 10 ? first_ten : last_two) << QStringLiteral("l%1").arg(i);
    }
    QTest::newRow("twelve lines: ten, then two")
        << QList<QByteArray>{twelve, ""} << QList<QStringList>{first_ten, last_two};

    QByteArray empties = QByteArray(9, '\n') + "a\nb\n";
    QTest::newRow("empty lines use the budget")
        << QList<QByteArray>{empties, ""} << QList<QStringList>{{u"a"_s}, {u"b"_s}};
    QTest::newRow("one CR before the LF is stripped, tabs kept")
        << QList<QByteArray>{"x\r\ny\tz\r\n"} << QList<QStringList>{{u"x"_s, u"y\tz"_s}};
    QTest::newRow("only the last CR is stripped")
        << QList<QByteArray>{"a\r\r\nb\rc\n\rd\n"}
        << QList<QStringList>{{u"a\r"_s, u"b\rc"_s, u"\rd"_s}};
    QTest::newRow("CR LF alone is an empty line")
        << QList<QByteArray>{"\r\n\r\nq\n"} << QList<QStringList>{{u"q"_s}};
    QTest::newRow("CR and LF in separate segments") << QList<QByteArray>{"init h 5000 7\r", "\n"}
                                                    << QList<QStringList>{{}, {u"init h 5000 7"_s}};
    QTest::newRow("UTF-8 decoded") << QList<QByteArray>{"vjoy_status 1 gr\xc3\xbc\xc3\x9f\n"}
                                   << QList<QStringList>{{QString::fromUtf8("vjoy_status 1 grüß")}};
    QTest::newRow("multi-byte char split over segments")
        << QList<QByteArray>{"\xe2\x82", "\xac\n"}
        << QList<QStringList>{{}, {QString::fromUtf8("€")}};
}

void TstLineSplitter::budget_and_chunks() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QStringList>, ticks);
    LineSplitter s;
    QCOMPARE(run_ticks(s, chunks), ticks);
}

void TstLineSplitter::overlong_lines_are_dropped() {
    LineSplitter s(16);
    QStringList lines;
    QList<LineSplitter::Error> errors;
    auto tick = [&] {
        s.split(
            LineSplitter::LINES_PER_TICK, [&](const QString& l) { lines << l; },
            [&](LineSplitter::Error e) { errors << e; });
    };
    // A complete line above the cap is dropped; its neighbours survive.
    s.append("ok1\n" + QByteArray(17, 'x') + "\nok2\n");
    tick();
    QCOMPARE(lines, QStringList({u"ok1"_s, u"ok2"_s}));
    QCOMPARE(errors, QList<LineSplitter::Error>{LineSplitter::Error::LineTooLong});

    // An unterminated line is dropped as soon as it passes the cap, and the rest of
    // it is discarded as it arrives, with one error only.
    lines.clear();
    errors.clear();
    s.append(QByteArray(20, 'y'));
    tick();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(s.pending(), 0);
    for (int i = 0; i < 100; ++i) {
        s.append(QByteArray(1000, 'y'));
        tick();
    }
    QCOMPARE(s.pending(), 0);
    QCOMPARE(errors.size(), 1);
    s.append("yyy\nafter\n");
    tick();
    QCOMPARE(lines, QStringList({u"after"_s}));
    QCOMPARE(errors.size(), 1);

    // A line exactly at the cap is kept.
    s.append(QByteArray(16, 'z') + "\n");
    tick();
    QCOMPARE(lines.last(), QString(16, QLatin1Char('z')));
}

void TstLineSplitter::invalid_utf8_is_dropped() {
    LineSplitter s;
    QStringList lines;
    QList<LineSplitter::Error> errors;
    s.append("good\nbad \xff\xfe\nover\xc3\nlast\n");
    s.split(
        10, [&](const QString& l) { lines << l; }, [&](LineSplitter::Error e) { errors << e; });
    QCOMPARE(lines, QStringList({u"good"_s, u"last"_s}));
    QCOMPARE(errors, QList<LineSplitter::Error>(2, LineSplitter::Error::InvalidUtf8));
}

void TstLineSplitter::front_consumption_keeps_storage_bounded() {
    // A long stream handled ten lines per tick never holds much more than the
    // unhandled part.
    LineSplitter s;
    const QByteArray line = "vjoy_status 1 ok\n";
    const QByteArray stream = line.repeated(20000);
    int got = 0;
    qsizetype max_storage = 0;
    // Chunks that end inside a line, so the buffer never empties by itself.
    for (qsizetype at = 0; at < stream.size(); at += 169) {
        s.append(stream.mid(at, 169));
        s.split(LineSplitter::LINES_PER_TICK, [&](const QString&) { ++got; });
        max_storage = std::max(max_storage, s.capacity_used());
    }
    s.split(LineSplitter::LINES_PER_TICK, [&](const QString&) { ++got; });
    QCOMPARE(got, 20000);
    QCOMPARE(s.pending(), 0);
    QVERIFY2(max_storage <= 2 * 4096 + 2 * 169, qPrintable(QString::number(max_storage)));
}

void TstLineSplitter::control_messages_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("words");
    using T = ControlMessage::Type;
    QTest::newRow("init") << u"init GamePC 5000 7"_s << int(T::Init)
                          << QStringList{u"GamePC"_s, u"5000"_s, u"7"_s};
    QTest::newRow("init, blanks and tabs") << "  init\tGamePC   5000 \t7  extra" << int(T::Init)
                                           << QStringList{u"GamePC"_s, u"5000"_s, u"7"_s};
    QTest::newRow("init, too few words")
        << u"init host"_s << int(T::Init) << QStringList{u"host"_s, u""_s, u""_s};
    QTest::newRow("config") << "vjoy_config 1 axis_x enabled" << int(T::VjoyConfig)
                            << QStringList{u"1"_s, u"axis_x"_s, u"enabled"_s};
    QTest::newRow("config value is one word")
        << "vjoy_config 2 num_buttons 8 9" << int(T::VjoyConfig)
        << QStringList{u"2"_s, u"num_buttons"_s, u"8"_s};
    QTest::newRow("status") << u"vjoy_status 3 ok"_s << int(T::VjoyStatus)
                            << QStringList{u"3"_s, u"ok"_s, u""_s};
    QTest::newRow("other") << u"hello 1 2 3"_s << int(T::Other) << QStringList{u""_s, u""_s, u""_s};
    QTest::newRow("type is case-sensitive")
        << u"INIT h 1 2"_s << int(T::Other) << QStringList{u""_s, u""_s, u""_s};
}

void TstLineSplitter::control_messages() {
    QFETCH(QString, line);
    QFETCH(int, type);
    QFETCH(QStringList, words);
    const ControlMessage m = parse_control_message(line);
    QCOMPARE(int(m.type), type);
    QCOMPARE(QStringList({m.words[0], m.words[1], m.words[2]}), words);
}

QTEST_GUILESS_MAIN(TstLineSplitter)
#include "tst_line_splitter.moc"
