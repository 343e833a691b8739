#include "platform/meta.h"
#include "platform/scene_registry.h"
#include "rlib/rlib.h"

#include <QDir>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

namespace {

// Runs fn and returns what it printed on standard output.
template <class F> QByteArray capture_stdout(F fn) {
    QTemporaryFile tmp;
    if (!tmp.open())
        return "<no temp file>";
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(tmp.handle(), STDOUT_FILENO);
    fn();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    tmp.seek(0);
    return tmp.readAll();
}

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

} // namespace

class TestRlib : public QObject {
    Q_OBJECT
private slots:
    void base64_decode_data();
    void base64_decode();
    void hd_tl_data();
    void hd_tl();
    void ws_data();
    void ws();
    void join_array_data();
    void join_array();
    void join_array_tree_data();
    void join_array_tree();
    void find_files_data();
    void find_files();
    void find_files_missing_folder();
    void set_meta_recursive();
    void encode_uint16_data();
    void encode_uint16();
    void instance_scene();
};

void TestRlib::base64_decode_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << true << QByteArray();
    QTest::newRow("f") << QStringLiteral("Zg==") << true << QByteArray("f");
    QTest::newRow("fo") << QStringLiteral("Zm8=") << true << QByteArray("fo");
    QTest::newRow("foo") << QStringLiteral("Zm9v") << true << QByteArray("foo");
    QTest::newRow("foob") << QStringLiteral("Zm9vYg==") << true << QByteArray("foob");
    QTest::newRow("fooba") << QStringLiteral("Zm9vYmE=") << true << QByteArray("fooba");
    QTest::newRow("foobar") << QStringLiteral("Zm9vYmFy") << true << QByteArray("foobar");
    QTest::newRow("line feed between groups")
        << QStringLiteral("Zm9v\nYmFy\n") << true << QByteArray("foobar");
    QTest::newRow("noise anywhere")
        << QStringLiteral(" Z-m9v\tY*m\r\nF\u00e9y!") << true << QByteArray("foobar");
    QTest::newRow("only noise") << QStringLiteral(" \n-!") << true << QByteArray();
    QTest::newRow("three significant") << QStringLiteral("Zm9") << true << QByteArray();
    QTest::newRow("five significant") << QStringLiteral("Zm9vY") << true << QByteArray();
    QTest::newRow("one letter three pads") << QStringLiteral("Z===") << false << QByteArray();
    QTest::newRow("four pads") << QStringLiteral("Zm9v====") << false << QByteArray();
    QTest::newRow("padded group then more")
        << QStringLiteral("Zg==Zm9v") << true << QByteArray("f");
    QTest::newRow("after full groups")
        << QStringLiteral("Zm9vYg==Zm9vYmFy") << true << QByteArray("foob");
    // Decoding stops at the first padded group, so later bad padding does not matter.
    QTest::newRow("bad padding later ignored")
        << QStringLiteral("Zm8=Z===") << true << QByteArray("fo");
    QTest::newRow("all byte values")
        << QStringLiteral("AP8A/w==") << true << QByteArray::fromHex("00ff00ff");
    QTest::newRow("plus and slash")
        << QStringLiteral("+/+/") << true << QByteArray::fromHex("fbffbf");
}

void TestRlib::base64_decode() {
    QFETCH(QString, input);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> out = rlib::base64_decode(input);
    QCOMPARE(out.has_value(), valid);
    if (valid)
        QCOMPARE(*out, bytes);
}

void TestRlib::hd_tl_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");
    QTest::newRow("null") << QString() << QString() << QString();
    QTest::newRow("blanks only") << QStringLiteral(" \t ") << QString() << QString();
    QTest::newRow("one word") << QStringLiteral("word") << QStringLiteral("word") << QString();
    QTest::newRow("one word, blanks after")
        << QStringLiteral("word  \t") << QStringLiteral("word") << QString();
    QTest::newRow("three words, leading blanks")
        << QStringLiteral("   one two  three") << QStringLiteral("one")
        << QStringLiteral("two  three");
    QTest::newRow("second word keeps trailing blank")
        << QStringLiteral("one two ") << QStringLiteral("one") << QStringLiteral("two ");
    QTest::newRow("tabs") << QStringLiteral("\tone\t\ttwo") << QStringLiteral("one")
                          << QStringLiteral("two");
    QTest::newRow("line feed is not a blank")
        << QStringLiteral("one\ntwo three") << QStringLiteral("one\ntwo")
        << QStringLiteral("three");
}

void TestRlib::hd_tl() {
    QFETCH(QString, text);
    QFETCH(QString, head);
    QFETCH(QString, tail);
    const QString h = rlib::hd(text);
    const QString t = rlib::tl(text);
    QCOMPARE(h, head);
    QCOMPARE(t, tail);
    // Callers test results with isEmpty(); "" is never confused with a missing value.
    QVERIFY(!h.isNull() && !t.isNull());
}

void TestRlib::ws_data() {
    QTest::addColumn<QChar>("c");
    QTest::addColumn<bool>("blank");
    QTest::newRow("space") << QChar(u' ') << true;
    QTest::newRow("tab") << QChar(u'\t') << true;
    QTest::newRow("line feed") << QChar(u'\n') << false;
    QTest::newRow("carriage return") << QChar(u'\r') << false;
    QTest::newRow("no-break space") << QChar(u'\u00a0') << false;
    QTest::newRow("letter") << QChar(u'a') << false;
}

void TestRlib::ws() {
    QFETCH(QChar, c);
    QFETCH(bool, blank);
    QCOMPARE(rlib::ws(c), blank);
}

void TestRlib::join_array_data() {
    QTest::addColumn<QVariantList>("list");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QVariantList() << QStringLiteral("-") << QString();
    QTest::newRow("one element") << QVariantList{42} << QStringLiteral(", ")
                                 << QStringLiteral("42");
    QTest::newRow("numbers and texts")
        << QVariantList{QStringLiteral("tuvi"), 1234, qint64(1700000000), 1.5, 2.0}
        << QStringLiteral("-") << QStringLiteral("tuvi-1234-1700000000-1.5-2");
    QTest::newRow("no separator") << QVariantList{QStringLiteral("a"), true, -3} << QString()
                                  << QStringLiteral("atrue-3");
    QTest::newRow("line feed") << QVariantList{QStringLiteral("x"), QStringLiteral("y")}
                               << QStringLiteral("\n") << QStringLiteral("x\ny");
}

void TestRlib::join_array() {
    QFETCH(QVariantList, list);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QCOMPARE(rlib::join_array(list, separator), text);
}

void TestRlib::join_array_tree_data() {
    QTest::addColumn<QVariantList>("list");
    QTest::addColumn<QStringList>("separators");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("text");
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"),
                  d = QStringLiteral("d");
    const QStringList semi_comma{QStringLiteral(";"), QStringLiteral(",")};
    QTest::newRow("two levels") << QVariantList{a, QVariantList{b, c}, d} << semi_comma << false
                                << QStringLiteral("a;b,c;d");
    QTest::newRow("deeper lists use the last separator")
        << QVariantList{a, QVariantList{b, QVariantList{c, d}}} << semi_comma << false
        << QStringLiteral("a;b,c,d");
    QTest::newRow("skipped element adds nothing")
        << QVariantList{a, 5, b} << semi_comma << false << QStringLiteral("a;b");
    QTest::newRow("skipped last element leaves a separator")
        << QVariantList{a, b, QVariant()} << semi_comma << false << QStringLiteral("a;b;");
    QTest::newRow("empty nested list still separated")
        << QVariantList{QVariantList{}, a} << semi_comma << false << QStringLiteral(";a");
    QTest::newRow("escape in order, quotes kept")
        << QVariantList{QStringLiteral("<a href=\"x\">&amp;</a>"),
                        QVariantList{QStringLiteral("'>")}}
        << semi_comma << true << QStringLiteral("&lt;a href=\"x\"&gt;&amp;amp;&lt;/a&gt;;'&gt;");
    QTest::newRow("no escape by default")
        << QVariantList{QStringLiteral("<&>")} << semi_comma << false << QStringLiteral("<&>");
    QTest::newRow("empty") << QVariantList() << semi_comma << false << QString();
}

void TestRlib::join_array_tree() {
    QFETCH(QVariantList, list);
    QFETCH(QStringList, separators);
    QFETCH(bool, escape);
    QFETCH(QString, text);
    QCOMPARE(rlib::join_array_tree(list, separators, escape), text);
}

void TestRlib::find_files_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("found"); // relative to the test folder, any order
    QTest::newRow("*.info recursive")
        << QStringLiteral("*.info")
        << QStringList{QStringLiteral("a.info"), QStringLiteral("ab.info"),
                       QStringLiteral("sub/b.info"), QStringLiteral("sub/deep/c.info")};
    QTest::newRow("question mark is one character")
        << QStringLiteral("a?.info") << QStringList{QStringLiteral("ab.info")};
    QTest::newRow("star matches none")
        << QStringLiteral("a*.info")
        << QStringList{QStringLiteral("a.info"), QStringLiteral("ab.info")};
    QTest::newRow("case-sensitive whole name")
        << QStringLiteral("B.INFO") << QStringList{QStringLiteral("sub/B.INFO")};
    QTest::newRow("no partial match") << QStringLiteral("info") << QStringList();
    QTest::newRow("regex characters are literal")
        << QStringLiteral("x.(1)+") << QStringList{QStringLiteral("x.(1)+")};
    QTest::newRow("hidden never found") << QStringLiteral(".*") << QStringList();
}

void TestRlib::find_files() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, found);
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    for (const char* f :
         {"a.info", "ab.info", "a.txt", "x.(1)+", "xx(1)+", "sub/b.info", "sub/B.INFO",
          "sub/deep/c.info", ".hidden.info", ".hiddendir/d.info", "sub/.e.info"})
        touch(root + QLatin1String(f));
    QDir().mkpath(root + QStringLiteral("empty_dir.info"));

    for (const QString& folder : {dir.path(), root}) {
        QStringList out = rlib::find_files(folder, pattern);
        for (QString& p : out) {
            QVERIFY2(p.startsWith(root) && !p.contains(QStringLiteral("//")), qPrintable(p));
            p = p.mid(root.size());
        }
        std::sort(out.begin(), out.end());
        QStringList expected = found;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(out, expected);
    }
}

void TestRlib::find_files_missing_folder() {
    QTemporaryDir dir;
    QVERIFY(
        rlib::find_files(dir.path() + QStringLiteral("/missing"), QStringLiteral("*")).isEmpty());
    touch(dir.path() + QStringLiteral("/file"));
    QVERIFY(rlib::find_files(dir.path() + QStringLiteral("/file"), QStringLiteral("*")).isEmpty());
    // A folder inside the tree that links back to an ancestor is not searched forever.
    QDir().mkpath(dir.path() + QStringLiteral("/a/b"));
    touch(dir.path() + QStringLiteral("/a/b/x.info"));
    QVERIFY(
        QFile::link(dir.path() + QStringLiteral("/a"), dir.path() + QStringLiteral("/a/b/loop")));
    const QStringList out = rlib::find_files(dir.path(), QStringLiteral("*.info"));
    QCOMPARE(out, QStringList{dir.path() + QStringLiteral("/a/b/x.info")});
}

void TestRlib::set_meta_recursive() {
    const QString key = QStringLiteral("widget_root_node");
    QObject root;
    auto* a = new QObject(&root);
    auto* a1 = new QObject(a);
    auto* b = new QObject(&root);
    // A canvas holds its content widget through a proxy item, not as a child.
    auto* scene = new QGraphicsScene(b);
    auto* content = new QWidget;
    auto* label = new QLabel(content);
    scene->addWidget(content);
    QVERIFY(content->parent() != scene);

    rlib::set_meta_recursive(&root, key, QVariant::fromValue<QObject*>(&root));
    for (QObject* o : {&root, a, a1, b, static_cast<QObject*>(scene),
                       static_cast<QObject*>(content), static_cast<QObject*>(label)})
        QCOMPARE(platform::get_meta(o, key).value<QObject*>(), &root);

    rlib::set_meta_recursive(a, key, 7);
    QCOMPARE(platform::get_meta(a1, key).toInt(), 7);
    QCOMPARE(platform::get_meta(b, key).value<QObject*>(), &root);
    rlib::set_meta_recursive(nullptr, key, 1);
}

void TestRlib::encode_uint16_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("22000") << 22000 << QByteArray::fromHex("55f0");
    QTest::newRow("0") << 0 << QByteArray::fromHex("0000");
    QTest::newRow("0x1234") << 0x1234 << QByteArray::fromHex("1234");
    QTest::newRow("65535") << 65535 << QByteArray::fromHex("ffff");
    QTest::newRow("bits above 16 dropped") << 0x12345 << QByteArray::fromHex("2345");
    QTest::newRow("negative") << -2 << QByteArray::fromHex("fffe");
}

void TestRlib::encode_uint16() {
    QFETCH(int, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(rlib::encode_uint16(value), bytes);
}

void TestRlib::instance_scene() {
    const QString good = QStringLiteral("tst_rlib/good");
    const QString failing = QStringLiteral("tst_rlib/failing");
    platform::register_scene<QLabel>(good);
    platform::SceneRegistry::add(failing, [] { return static_cast<QObject*>(nullptr); });

    QObject* obj = nullptr;
    QCOMPARE(capture_stdout([&] { obj = rlib::instance_scene(good); }), QByteArray());
    QVERIFY(qobject_cast<QLabel*>(obj));
    QVERIFY(!obj->parent());
    delete obj;

    obj = reinterpret_cast<QObject*>(1);
    QCOMPARE(capture_stdout([&] { obj = rlib::instance_scene(QStringLiteral("tst_rlib/none")); }),
             QByteArray("instance_scene() Error loading tst_rlib/none\n"));
    QVERIFY(!obj);
    obj = reinterpret_cast<QObject*>(1);
    QCOMPARE(capture_stdout([&] { obj = rlib::instance_scene(failing); }),
             QByteArray("instance_scene() Error instancing tst_rlib/failing\n"));
    QVERIFY(!obj);
    platform::SceneRegistry::remove(good);
    platform::SceneRegistry::remove(failing);
}

QTEST_MAIN(TestRlib)
#include "tst_rlib.moc"
