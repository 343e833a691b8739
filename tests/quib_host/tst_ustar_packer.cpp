#include "quib_host/quib_data_unpacker.h"
#include "quib_host/ustar.h"
#include "quib_host/ustar_packer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quib_host;

namespace {

void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : "<missing>"_ba;
}

QByteArray bytes(int n, int seed) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + seed) & 0xff);
    return b;
}

} // namespace

class TstUstarPacker : public QObject {
    Q_OBJECT
  private slots:
    void header_fields();
    void round_trip_through_the_unpacker();
    void refusals_data();
    void refusals();
};

void TstUstarPacker::header_fields() {
    const QByteArray h = ustar::file_header("images/icon.png"_ba, 513);
    QCOMPARE(h.size(), 512);
    QCOMPARE(ustar::entry_name(h.constData()), "images/icon.png"_ba);
    QCOMPARE(ustar::entry_size(h.constData()), std::optional<int64_t>(513));
    QCOMPARE(h.mid(124, 12), "00000001001\0"_ba);
    QCOMPARE(h.mid(257, 8), "ustar\0"
                            "00"_ba);
    QCOMPARE(h[156], '0');
    // The checksum: the sum of all bytes with its own field taken as blanks.
    QByteArray blanked = h;
    blanked.replace(148, 8, "        "_ba);
    unsigned sum = 0;
    for (char c : std::as_const(blanked))
        sum += static_cast<unsigned char>(c);
    QCOMPARE(h.mid(148, 8), QByteArray::number(sum, 8).rightJustified(6, '0') + "\0 "_ba);
    // A 100-byte name fills the field without a NUL.
    const QByteArray long_name(100, 'n');
    QCOMPARE(ustar::entry_name(ustar::file_header(long_name, 1).constData()), long_name);

    const QByteArray package = ustar::pack({{"a"_ba, "xyz"_ba}, {"b"_ba, bytes(512, 1)}});
    QCOMPARE(package.size(), 512 + 512 + 512 + 512 + 1024);
    QCOMPARE(package.mid(512, 3), "xyz"_ba);
    QCOMPARE(package.mid(515, 509), QByteArray(509, '\0'));
    QCOMPARE(package.right(1024), QByteArray(1024, '\0'));
}

void TstUstarPacker::round_trip_through_the_unpacker() {
    QTemporaryDir src, out;
    const QByteArray ui = "<ui><pixmap>:/images/icon.png</pixmap><a>http://x/:/y</a></ui>"_ba;
    put(src.filePath(u"quib.ui"_s), ui);
    put(src.filePath(u"images/icon.png"_s), bytes(513, 3));
    put(src.filePath(u"data/block.bin"_s), bytes(512, 5));
    put(src.filePath(u"data/deep/er/one.js"_s), "var a = ':/data/block.bin';"_ba);
    put(src.filePath(u".hidden"_s), "secret"_ba);
    put(src.filePath(u".git/config"_s), "x"_ba);
    QVERIFY(QFile::link(u"/etc/hostname"_s, src.filePath(u"link.txt"_s)));
    QTemporaryDir elsewhere;
    put(elsewhere.filePath(u"outside.txt"_s), "outside"_ba);
    QVERIFY(QFile::link(elsewhere.path(), src.filePath(u"linked_dir"_s)));

    QString error;
    const auto packed = ustar::pack_directory(src.path(), int64_t(1) << 20, &error);
    QVERIFY2(packed, qPrintable(error));
    QCOMPARE(packed->files, (QStringList{u"data/block.bin"_s, u"data/deep/er/one.js"_s,
                                         u"images/icon.png"_s, u"quib.ui"_s}));
    QCOMPARE(packed->package.size() % 512, 0);

    QuibDataUnpacker unpacker(packed->package, out.path());
    int steps = 0;
    while (unpacker.work() < 1.0 && ++steps < 100) {
    }
    QVERIFY2(unpacker.error().isEmpty(), qPrintable(unpacker.error()));
    QCOMPARE(unpacker.written(), packed->files);
    const QString prefix = out.path() + u'/';
    QCOMPARE(read(out.filePath(u"images/icon.png"_s)), bytes(513, 3));
    QCOMPARE(read(out.filePath(u"data/block.bin"_s)), bytes(512, 5));
    QCOMPARE(read(out.filePath(u"quib.ui"_s)),
             "<ui><pixmap>"_ba + prefix.toUtf8() +
                 "images/icon.png</pixmap><a>http://x/:/y</a></ui>"_ba);
    QCOMPARE(read(out.filePath(u"data/deep/er/one.js"_s)),
             "var a = '"_ba + prefix.toUtf8() + "data/block.bin';"_ba);
    QVERIFY(!QFileInfo::exists(out.filePath(u".hidden"_s)));
    QVERIFY(!QFileInfo::exists(out.filePath(u"link.txt"_s)));
    QVERIFY(!QFileInfo::exists(out.filePath(u"linked_dir"_s)));
}

void TstUstarPacker::refusals_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("max_size");
    QTest::addColumn<QString>("error");
    const QString long_name = QString(60, u'd') + u'/' + QString(40, u'f');
    QTest::newRow("name of 101 bytes")
        << long_name << 1 << qint64(1 << 20) << long_name + u": name longer than 100 bytes"_s;
    QTest::newRow("too large") << u"big.bin"_s << 4096 << qint64(4096)
                               << u"package larger than 4096 bytes"_s;
}

void TstUstarPacker::refusals() {
    QFETCH(QString, file);
    QFETCH(int, size);
    QFETCH(qint64, max_size);
    QFETCH(QString, error);
    QTemporaryDir src;
    put(src.filePath(file), bytes(size, 0));
    QString why;
    QVERIFY(!ustar::pack_directory(src.path(), max_size, &why));
    QCOMPARE(why, error);
    QVERIFY(!ustar::pack_directory(src.filePath(u"none"_s), max_size, &why));
    QVERIFY(why.endsWith(u": not a directory"_s));
}

QTEST_GUILESS_MAIN(TstUstarPacker)
#include "tst_ustar_packer.moc"
