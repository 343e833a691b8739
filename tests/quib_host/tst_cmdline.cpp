#include "quib_host/cmdline.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quib_host::parse_cmdline;

class TstCmdline : public QObject {
    Q_OBJECT
  private slots:
    void grammar_data();
    void grammar();
    void refused_data();
    void refused();
    void dictionary_form();
};

void TstCmdline::grammar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("attributes"); // name=value, in name order
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("arguments_raw");

    QTest::newRow("quoted value") << u"set_var mode 'full screen'"_s << u"set_var"_s
                                  << QStringList{} << QStringList{u"mode"_s, u"full screen"_s}
                                  << u"mode 'full screen'"_s;
    QTest::newRow("three words") << u"set_var mode full screen"_s << u"set_var"_s << QStringList{}
                                 << QStringList{u"mode"_s, u"full"_s, u"screen"_s}
                                 << u"mode full screen"_s;
    QTest::newRow("inner blanks kept raw")
        << u"log_notice  hello   world"_s << u"log_notice"_s << QStringList{}
        << QStringList{u"hello"_s, u"world"_s} << u"hello   world"_s;
    QTest::newRow("attribute with value")
        << u"set_var --x=1 A B"_s << u"set_var"_s << QStringList{u"x=1"_s}
        << QStringList{u"A"_s, u"B"_s} << u"A B"_s;
    QTest::newRow("-- ends attributes") << u"set_var -- --x B"_s << u"set_var"_s << QStringList{}
                                        << QStringList{u"--x"_s, u"B"_s} << u"--x B"_s;
    QTest::newRow("flag, quoted attribute")
        << u"cmd --flag --name='a b'  --n2=v rest"_s << u"cmd"_s
        << QStringList{u"flag="_s, u"n2=v"_s, u"name=a b"_s} << QStringList{u"rest"_s} << u"rest"_s;
    QTest::newRow("value up to the word's end")
        << u"cmd --x=a=b c"_s << u"cmd"_s << QStringList{u"x=a=b"_s} << QStringList{u"c"_s}
        << u"c"_s;
    QTest::newRow("empty value") << u"cmd --x= c"_s << u"cmd"_s << QStringList{u"x="_s}
                                 << QStringList{u"c"_s} << u"c"_s;
    QTest::newRow("quote escape") << u"cmd 'it\\'s'"_s << u"cmd"_s << QStringList{}
                                  << QStringList{u"it's"_s} << u"'it\\'s'"_s;
    QTest::newRow("other backslashes kept")
        << u"cmd 'a\\b' c\\d"_s << u"cmd"_s << QStringList{} << QStringList{u"a\\b"_s, u"c\\d"_s}
        << u"'a\\b' c\\d"_s;
    QTest::newRow("empty quoted") << u"cmd '' x"_s << u"cmd"_s << QStringList{}
                                  << QStringList{QString(), u"x"_s} << u"'' x"_s;
    QTest::newRow("quote inside a word") << u"cmd a'b c'"_s << u"cmd"_s << QStringList{}
                                         << QStringList{u"a'b"_s, u"c'"_s} << u"a'b c'"_s;
    QTest::newRow("tabs are whitespace")
        << u"\tcmd\t--k\tx\t 'y z'"_s << u"cmd"_s << QStringList{u"k="_s}
        << QStringList{u"x"_s, u"y z"_s} << u"x\t 'y z'"_s;
    QTest::newRow("command alone, trailing blanks")
        << u"remove_quib   "_s << u"remove_quib"_s << QStringList{} << QStringList{} << QString();
    QTest::newRow("trailing blanks kept raw")
        << u"log_debug a b  "_s << u"log_debug"_s << QStringList{} << QStringList{u"a"_s, u"b"_s}
        << u"a b  "_s;
}

void TstCmdline::grammar() {
    QFETCH(QString, text);
    const auto parsed = parse_cmdline(text);
    QVERIFY(parsed);
    QCOMPARE(parsed->raw, text);
    QTEST(parsed->command, "command");
    QStringList attributes;
    for (auto it = parsed->attributes.cbegin(); it != parsed->attributes.cend(); ++it)
        attributes << it.key() + u'=' + it.value();
    QTEST(attributes, "attributes");
    QTEST(parsed->arguments, "arguments");
    QTEST(parsed->arguments_raw, "arguments_raw");
}

void TstCmdline::refused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << u" \t "_s;
    QTest::newRow("unclosed argument quote") << u"cmd 'open"_s;
    QTest::newRow("closing quote escaped") << u"cmd 'open\\'"_s;
    QTest::newRow("unclosed attribute quote") << u"cmd --x='open b"_s;
}

void TstCmdline::refused() {
    QFETCH(QString, text);
    QVERIFY(!parse_cmdline(text));
}

void TstCmdline::dictionary_form() {
    const QVariantMap map = parse_cmdline(u"set_var --x=1 A 'b c'"_s)->to_variant();
    QCOMPARE(map.value(u"raw"_s).toString(), u"set_var --x=1 A 'b c'"_s);
    QCOMPARE(map.value(u"command"_s).toString(), u"set_var"_s);
    QCOMPARE(map.value(u"attributes"_s).toMap(), (QVariantMap{{u"x"_s, u"1"_s}}));
    QCOMPARE(map.value(u"arguments"_s).toStringList(), (QStringList{u"A"_s, u"b c"_s}));
    QCOMPARE(map.value(u"arguments_raw"_s).toString(), u"A 'b c'"_s);
}

QTEST_GUILESS_MAIN(TstCmdline)
#include "tst_cmdline.moc"
