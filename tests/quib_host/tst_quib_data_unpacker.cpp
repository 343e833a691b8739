#include "quib_host/quib_data_unpacker.h"
#include "quib_host/resource_refs.h"
#include "quib_host/ustar.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace quib_host;

namespace {
// A ustar header block: the name and the 12 raw bytes of the size field.
QByteArray header(const QByteArray& name, const QByteArray& size_field) {
    QByteArray h(512, '\0');
    h.replace(0, qMin<qsizetype>(name.size(), 100), name.left(100));
    h.replace(124, size_field.size(), size_field);
    h.replace(257, 6, QByteArray("ustar\0", 6));
    return h;
}

QByteArray octal_field(qsizetype size) {
    return QByteArray::number(size, 8).rightJustified(11, '0') + '\0';
}

QByteArray entry(const QByteArray& name, const QByteArray& data) {
    QByteArray out = header(name, octal_field(data.size())) + data;
    if (const qsizetype rest = data.size() % 512)
        out += QByteArray(512 - rest, '\x5a'); // padding may hold any byte
    return out;
}

const QByteArray END_BLOCKS(1024, '\0');

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs work() to the end; the progress values it returned.
QList<double> unpack_all(QuibDataUnpacker& u) {
    QList<double> out;
    for (int i = 0; i < 10000; ++i) {
        out << u.work();
        if (out.last() >= 1.0)
            break;
    }
    return out;
}

// Every file and directory below dir, relative, sorted.
QStringList tree(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}
} // namespace

class TstQuibDataUnpacker : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void four_block_package();
    void padding_data();
    void padding();
    void size_field_forms_data();
    void size_field_forms();
    void directories_made_as_needed();
    void long_name_without_nul();
    void written_list_names_the_files();
    void names_outside_are_skipped_data();
    void names_outside_are_skipped();
    void broken_packages_data();
    void broken_packages();
    void name_clashes_data();
    void name_clashes();
    void directory_emptied_first();
    void link_in_place_of_the_directory();
    void links_planted_during_unpacking();
    void rewriting_data();
    void rewriting();
    void rewritten_kinds_data();
    void rewritten_kinds();

  private:
    std::unique_ptr<QTemporaryDir> mTmp;
    QString mDir;
};

void TstQuibDataUnpacker::init() {
    mTmp = std::make_unique<QTemporaryDir>();
    QVERIFY(mTmp->isValid());
    mDir = mTmp->filePath(u"quibhost1/quib_data"_s);
}

void TstQuibDataUnpacker::four_block_package() {
    const QByteArray ui(100, 'u');
    QuibDataUnpacker u(entry("quib.ui", ui) + END_BLOCKS, mDir);
    QCOMPARE(u.work(), 0.5);
    QCOMPARE(read(mDir + u"/quib.ui"_s), ui);
    QCOMPARE(u.work(), 0.75);
    QCOMPARE(u.work(), 1.0);
    QVERIFY(u.done());
    QCOMPARE(u.work(), 1.0);
    QCOMPARE(u.error(), QString());
    QCOMPARE(u.written(), QStringList{u"quib.ui"_s});
    QCOMPARE(tree(mDir), QStringList{u"quib.ui"_s});
}

void TstQuibDataUnpacker::padding_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("first_progress");
    // Package: header + data (+ padding) + header + 512 bytes + two zero blocks.
    QTest::newRow("512: next header follows directly") << 512 << 1024.0 / 3072.0;
    QTest::newRow("513: 511 bytes of padding") << 513 << 1536.0 / 3584.0;
    QTest::newRow("1: 511 bytes of padding") << 1 << 1024.0 / 3072.0;
}

void TstQuibDataUnpacker::padding() {
    QFETCH(int, size);
    QFETCH(double, first_progress);
    QByteArray first(size, '\0');
    for (int i = 0; i < size; ++i)
        first[i] = char(i * 7);
    const QByteArray second(512, 's');
    QuibDataUnpacker u(entry("a.bin", first) + entry("b.bin", second) + END_BLOCKS, mDir);
    QCOMPARE(u.work(), first_progress);
    QCOMPARE(read(mDir + u"/a.bin"_s), first);
    unpack_all(u);
    QCOMPARE(read(mDir + u"/b.bin"_s), second);
    QCOMPARE(u.error(), QString());
}

void TstQuibDataUnpacker::size_field_forms_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<qint64>("size");
    QTest::newRow("zeros, digits, NUL") << QByteArray("00000000310\0", 12) << qint64(200);
    QTest::newRow("zeros, digits, blank") << "00000000310 "_ba << qint64(200);
    QTest::newRow("blanks, digits, NUL") << QByteArray("        310\0", 12) << qint64(200);
    QTest::newRow("blanks around") << "     310    "_ba << qint64(200);
    QTest::newRow("12 digits, no end") << "000000000310"_ba << qint64(200);
    QTest::newRow("text after the end") << QByteArray("310\0xyz\0\0\0\0\0", 12) << qint64(200);
    QTest::newRow("all NUL") << QByteArray(12, '\0') << qint64(0);
    QTest::newRow("all blanks") << QByteArray(12, ' ') << qint64(0);
    QTest::newRow("largest") << "777777777777"_ba << qint64(68719476735);
    QTest::newRow("non-octal digit") << QByteArray("00000000389\0", 12) << qint64(-1);
    QTest::newRow("letter") << QByteArray("0000000031a\0", 12) << qint64(-1);
    QTest::newRow("base-256") << QByteArray("\x80\0\0\0\0\0\0\0\0\0\x01\0", 12) << qint64(-1);
    QTest::newRow("sign") << QByteArray("-0000000310\0", 12) << qint64(-1);
}

void TstQuibDataUnpacker::size_field_forms() {
    QFETCH(QByteArray, field);
    QFETCH(qint64, size);
    const auto got = ustar::entry_size(header("f.bin", field).constData());
    QCOMPARE(got.value_or(-1), size);
    if (size != 200)
        return;
    // Through the unpacker: 200 bytes written, the next entry found after the padding.
    const QByteArray data(200, 'd');
    QuibDataUnpacker u(header("f.bin", field) + data + QByteArray(312, '\0') +
                           entry("g.bin", "g"_ba) + END_BLOCKS,
                       mDir);
    unpack_all(u);
    QCOMPARE(u.error(), QString());
    QCOMPARE(read(mDir + u"/f.bin"_s), data);
    QCOMPARE(read(mDir + u"/g.bin"_s), "g"_ba);
}

void TstQuibDataUnpacker::directories_made_as_needed() {
    const QByteArray png = "\x89PNG\r\n\x1a\n:/images/icon.png qrc:/x"_ba;
    QuibDataUnpacker u(header("images/", octal_field(0)) + entry("images/deep/icon.png", png) +
                           entry("./quib.ui", "<ui/>"_ba) + END_BLOCKS,
                       mDir);
    QCOMPARE(u.work(), 512.0 / 3584.0);
    QCOMPARE(tree(mDir), QStringList()); // a directory entry makes nothing
    unpack_all(u);
    QCOMPARE(tree(mDir),
             (QStringList{u"images"_s, u"images/deep"_s, u"images/deep/icon.png"_s, u"quib.ui"_s}));
    QCOMPARE(read(mDir + u"/images/deep/icon.png"_s), png); // not text: byte for byte
}

// Names with "." elements and doubled slashes are listed as the file they make.
void TstQuibDataUnpacker::written_list_names_the_files() {
    QuibDataUnpacker u(entry("a/b/.", "1"_ba) + entry("./c//d.txt", "2"_ba) +
                           entry("e/./f.js", "3"_ba) + END_BLOCKS,
                       mDir);
    unpack_all(u);
    QCOMPARE(u.error(), QString());
    QCOMPARE(u.written(), (QStringList{u"a/b"_s, u"c/d.txt"_s, u"e/f.js"_s}));
    QCOMPARE(read(mDir + u"/a/b"_s), "1"_ba);
    QCOMPARE(read(mDir + u"/c/d.txt"_s), "2"_ba);
    QCOMPARE(read(mDir + u"/e/f.js"_s), "3"_ba);
}

void TstQuibDataUnpacker::long_name_without_nul() {
    const QByteArray name = QByteArray(96, 'n') + ".txt"; // 100 bytes, no NUL after them
    QByteArray h = header(name, octal_field(3));
    h[100] = 'X'; // the mode field right after must not become part of the name
    QuibDataUnpacker u(h + "abc"_ba + QByteArray(509, '\0') + END_BLOCKS, mDir);
    unpack_all(u);
    QCOMPARE(tree(mDir), QStringList{QString::fromLatin1(name)});
    QCOMPARE(read(mDir + u'/' + QString::fromLatin1(name)), "abc"_ba);
}

void TstQuibDataUnpacker::names_outside_are_skipped_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("..") << "../evil.txt"_ba;
    QTest::newRow("deeper ..") << "a/../../evil.txt"_ba;
    QTest::newRow("harmless-looking ..") << "a/b/../c.txt"_ba;
    QTest::newRow("leading /") << "/tmp/evil.txt"_ba;
    QTest::newRow("./../") << "./../evil.txt"_ba;
    QTest::newRow("backslashes") << "..\\..\\evil.txt"_ba;
    QTest::newRow("backslash in a name") << "a\\b.txt"_ba;
    QTest::newRow("directory named like a file") << "images/"_ba;
    QTest::newRow("empty name") << QByteArray();
}

void TstQuibDataUnpacker::names_outside_are_skipped() {
    QFETCH(QByteArray, name);
    QuibDataUnpacker u(entry(name, QByteArray(700, 'e')) + entry("ok.txt", "fine"_ba) + END_BLOCKS,
                       mDir);
    unpack_all(u);
    QCOMPARE(u.error(), QString());
    QCOMPARE(u.skipped().size(), 1);
    QCOMPARE(tree(mDir), QStringList{u"ok.txt"_s}); // the data was stepped over whole
    QCOMPARE(read(mDir + u"/ok.txt"_s), "fine"_ba);
    QCOMPARE(tree(mTmp->path()), (QStringList{u"quibhost1"_s, u"quibhost1/quib_data"_s,
                                              u"quibhost1/quib_data/ok.txt"_s}));
}

void TstQuibDataUnpacker::broken_packages_data() {
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("files");
    const QByteArray good = entry("quib.ui", "<ui/>"_ba);
    const QString truncated = u"QUIB package truncated"_s;
    QTest::newRow("ends inside a header") << good + header("b.txt", octal_field(4)).left(300)
                                          << truncated << QStringList{u"quib.ui"_s};
    QTest::newRow("ends inside the data")
        << good + header("b.txt", octal_field(600)) + QByteArray(599, 'b') << truncated
        << QStringList{u"quib.ui"_s};
    QTest::newRow("size past the end")
        << header("b.txt", octal_field(5000)) + END_BLOCKS << truncated << QStringList{};
    QTest::newRow("huge size") << header("b.txt", "77777777777 "_ba) + END_BLOCKS << truncated
                               << QStringList{};
    QTest::newRow("non-octal size")
        << good + header("b.txt", "0000000009a\0"_ba) + END_BLOCKS
        << u"QUIB package corrupt: bad size field"_s << QStringList{u"quib.ui"_s};
    QTest::newRow("last padding missing")
        << entry("a.txt", "a"_ba).left(513) << QString() << QStringList{u"a.txt"_s};
    QTest::newRow("empty package") << QByteArray() << QString() << QStringList{};
}

void TstQuibDataUnpacker::broken_packages() {
    QFETCH(QByteArray, package);
    QFETCH(QString, error);
    QFETCH(QStringList, files);
    QuibDataUnpacker u(package, mDir);
    const QList<double> progress = unpack_all(u);
    QCOMPARE(progress.last(), 1.0);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QVERIFY(u.done());
    QCOMPARE(u.error(), error);
    QCOMPARE(tree(mDir), files);
    QCOMPARE(u.work(), 1.0);
}

void TstQuibDataUnpacker::name_clashes_data() {
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("file, then a directory of that name") << "a"_ba
                                                         << "a/b.txt"_ba << QStringList{u"a"_s};
    QTest::newRow("directory, then a file of that name")
        << "d/x.txt"_ba
        << "d"_ba << QStringList{u"d"_s, u"d/x.txt"_s};
    QTest::newRow("same file twice: the last wins") << "f.txt"_ba
                                                    << "./f.txt"_ba << QStringList{u"f.txt"_s};
}

void TstQuibDataUnpacker::name_clashes() {
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QStringList, files);
    QuibDataUnpacker u(entry(first, "one"_ba) + entry(second, "two"_ba) + END_BLOCKS, mDir);
    unpack_all(u);
    QCOMPARE(u.error(), QString());
    QCOMPARE(tree(mDir), files);
    if (files.size() == 1 && files[0] == u"f.txt")
        QCOMPARE(read(mDir + u"/f.txt"_s), "two"_ba);
    else
        QCOMPARE(u.skipped().size(), 1);
}

void TstQuibDataUnpacker::directory_emptied_first() {
    QVERIFY(QDir().mkpath(mDir + u"/old/sub"_s));
    QFile old(mDir + u"/old/sub/stale.js"_s);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    const QString outside = mTmp->filePath(u"outside"_s);
    QVERIFY(QDir().mkpath(outside));
    QFile keep(outside + u"/keep.txt"_s);
    QVERIFY(keep.open(QIODevice::WriteOnly) && keep.write("keep") == 4);
    keep.close();
    QVERIFY(QFile::link(outside, mDir + u"/images"_s));
    QVERIFY(QFile::link(outside + u"/keep.txt"_s, mDir + u"/quib.ui"_s));

    QuibDataUnpacker u(entry("images/icon.png", "png"_ba) + entry("quib.ui", "<ui/>"_ba), mDir);
    QCOMPARE(tree(mDir), QStringList()); // nothing of before survives, links included
    unpack_all(u);
    QCOMPARE(tree(mDir), (QStringList{u"images"_s, u"images/icon.png"_s, u"quib.ui"_s}));
    QVERIFY(!QFileInfo(mDir + u"/images"_s).isSymLink());
    QCOMPARE(tree(outside), QStringList{u"keep.txt"_s});
    QCOMPARE(read(outside + u"/keep.txt"_s), "keep"_ba);
}

void TstQuibDataUnpacker::link_in_place_of_the_directory() {
    const QString outside = mTmp->filePath(u"outside"_s);
    QVERIFY(QDir().mkpath(outside));
    QFile keep(outside + u"/keep.txt"_s);
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    QVERIFY(QDir().mkpath(mTmp->filePath(u"quibhost1"_s)));
    QVERIFY(QFile::link(outside, mDir));

    QuibDataUnpacker u(entry("quib.ui", "<ui/>"_ba), mDir);
    unpack_all(u);
    QVERIFY(!QFileInfo(mDir).isSymLink());
    QCOMPARE(tree(mDir), QStringList{u"quib.ui"_s});
    QCOMPARE(tree(outside), QStringList{u"keep.txt"_s}); // the link was removed, not followed
}

void TstQuibDataUnpacker::links_planted_during_unpacking() {
    const QString outside = mTmp->filePath(u"outside"_s);
    QVERIFY(QDir().mkpath(outside));
    QuibDataUnpacker u(entry("first.txt", "1"_ba) + entry("images/icon.png", "png"_ba) +
                           entry("quib.ui", "<ui/>"_ba) + END_BLOCKS,
                       mDir);
    u.work();
    // Links appear between two steps where the next entries will go.
    QVERIFY(QFile::link(outside, mDir + u"/images"_s));
    QVERIFY(QFile::link(outside + u"/target.ui"_s, mDir + u"/quib.ui"_s));
    unpack_all(u);
    QCOMPARE(u.skipped().size(), 2);
    QCOMPARE(tree(outside), QStringList()); // nothing written through either link
    QCOMPARE(u.written(), QStringList{u"first.txt"_s});
}

void TstQuibDataUnpacker::rewriting_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected"); // D stands for the unpack directory + "/"
    QTest::newRow("text node") << "<normaloff>:/images/icon.png</normaloff>"_ba
                               << "<normaloff>Dimages/icon.png</normaloff>"_ba;
    QTest::newRow("attribute value") << "<img src=\":/a.png\" alt=':/b.png'/>"_ba
                                     << "<img src=\"Da.png\" alt='Db.png'/>"_ba;
    QTest::newRow("qrc:/") << "load(\"qrc:/lib/x.js\")"_ba
                           << "load(\"Dlib/x.js\")"_ba;
    QTest::newRow("template literal") << "`:/a`"_ba
                                      << "`Da`"_ba;
    QTest::newRow("style sheet url") << "image: url(:/i.png);"_ba
                                     << "image: url(Di.png);"_ba;
    QTest::newRow("start of the file") << ":/x"_ba
                                       << "Dx"_ba;
    QTest::newRow("URL intact") << "<a href=\"http://host/:/x\">http://h/</a> 'https://h'"_ba
                                << "<a href=\"http://host/:/x\">http://h/</a> 'https://h'"_ba;
    QTest::newRow("inside a word") << "\"a:/b\" >x:/y file:///z C:/w"_ba
                                   << "\"a:/b\" >x:/y file:///z C:/w"_ba;
    QTest::newRow("after a blank") << "see :/x"_ba
                                   << "see :/x"_ba;
    QTest::newRow("several, invalid UTF-8 kept") << "\xff'\xfe:/a' \":/b\" '\xc3:/c'"_ba
                                                 << "\xff'\xfe:/a' \"Db\" '\xc3:/c'"_ba;
    QTest::newRow("UTF-8 around") << "\"Grüße\":\":/ä.png\""_ba
                                  << "\"Grüße\":\"Dä.png\""_ba;
}

void TstQuibDataUnpacker::rewriting() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    const QByteArray dir = "/tmp/quibhost3/quib_data/"_ba;
    QCOMPARE(rewrite_resource_refs(text, dir), QByteArray(expected).replace('D', dir));
}

void TstQuibDataUnpacker::rewritten_kinds_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("rewritten");
    for (const char* name : {"quib.ui", "quib.js", "a/b.json", "c.xml", "d.txt", "e.qss", "F.UI"})
        QTest::newRow(name) << QByteArray(name) << true;
    for (const char* name : {"icon.png", "font.ttf", "noext", "ui", "dir.js/file", "x.jsx"})
        QTest::newRow(name) << QByteArray(name) << false;
}

void TstQuibDataUnpacker::rewritten_kinds() {
    QFETCH(QByteArray, name);
    QFETCH(bool, rewritten);
    const QByteArray text = "<x>:/images/icon.png</x>"_ba;
    QuibDataUnpacker u(entry(name, text) + END_BLOCKS, mDir);
    unpack_all(u);
    const QByteArray expected =
        rewritten ? "<x>"_ba + (mDir + u"/images/icon.png</x>"_s).toUtf8() : text;
    QCOMPARE(read(mDir + u'/' + QString::fromLatin1(name)), expected);
}

QTEST_GUILESS_MAIN(TstQuibDataUnpacker)
#include "tst_quib_data_unpacker.moc"
