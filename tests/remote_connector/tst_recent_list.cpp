#include "remote_connector/recent_list.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using remote_connector::RecentList;

class TstRecentList : public QObject {
    Q_OBJECT
  private slots:
    void newest_first_once_and_at_most_twenty();
    void saved_and_read_back();
    void malformed_file_is_ignored_and_kept_data();
    void malformed_file_is_ignored_and_kept();
    void unwritable_place_keeps_the_list_in_memory();
    void broken_file_is_copied_aside_once_data();
    void broken_file_is_copied_aside_once();
};

void TstRecentList::newest_first_once_and_at_most_twenty() {
    QTemporaryDir dir;
    RecentList list(dir.filePath(QStringLiteral("etc/remote_connector.json")));
    for (int i = 1; i <= 22; ++i)
        QVERIFY(list.add(QStringLiteral("rfb://10.0.0.%1:0").arg(i)));
    QCOMPARE(list.urls().size(), RecentList::MAX_SIZE);
    QCOMPARE(list.urls().first(), QStringLiteral("rfb://10.0.0.22:0"));
    QCOMPARE(list.urls().last(), QStringLiteral("rfb://10.0.0.3:0"));
    // Opening one again moves it to the front without a second copy.
    QVERIFY(list.add(QStringLiteral("rfb://10.0.0.10:0")));
    QCOMPARE(list.urls().size(), RecentList::MAX_SIZE);
    QCOMPARE(list.urls().first(), QStringLiteral("rfb://10.0.0.10:0"));
    QCOMPARE(list.urls().count(QStringLiteral("rfb://10.0.0.10:0")), 1);
    QCOMPARE(list.urls().at(1), QStringLiteral("rfb://10.0.0.22:0"));
    QVERIFY(!list.add(QString()));
    QCOMPARE(list.urls().size(), RecentList::MAX_SIZE);
}

void TstRecentList::saved_and_read_back() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etc/remote_connector.json"));
    RecentList a(path);
    QVERIFY(!a.load()); // no file yet
    QVERIFY(a.add(QStringLiteral("vjoy://10.0.0.1:44002")));
    QVERIFY(a.add(QStringLiteral("rfb://10.0.0.2:1")));
    RecentList b(path);
    QVERIFY(b.load());
    QCOMPARE(b.urls(), (QStringList{QStringLiteral("rfb://10.0.0.2:1"),
                                    QStringLiteral("vjoy://10.0.0.1:44002")}));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("etc"))).entryList(QDir::Files),
             QStringList{QStringLiteral("remote_connector.json")});
}

void TstRecentList::malformed_file_is_ignored_and_kept_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not json") << QByteArray("{\"version\": 0, \"urls\": [\"rfb://1");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("array at top") << QByteArray("[\"rfb://10.0.0.1:0\"]");
    QTest::newRow("other version")
        << QByteArray("{\"version\": 1, \"urls\": [\"rfb://10.0.0.1:0\"]}");
    QTest::newRow("no version") << QByteArray("{\"urls\": [\"rfb://10.0.0.1:0\"]}");
    QTest::newRow("urls not a list")
        << QByteArray("{\"version\": 0, \"urls\": \"rfb://10.0.0.1:0\"}");
    QTest::newRow("a url not text")
        << QByteArray("{\"version\": 0, \"urls\": [\"rfb://10.0.0.1:0\", 7]}");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4);
}

void TstRecentList::malformed_file_is_ignored_and_kept() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("remote_connector.json"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    RecentList list(path);
    QVERIFY(!list.load());
    QVERIFY(list.urls().isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
    f.close();
    // The next opened URL replaces it with a good list.
    QVERIFY(list.add(QStringLiteral("rfb://10.0.0.3:0")));
    RecentList again(path);
    QVERIFY(again.load());
    QCOMPARE(again.urls(), QStringList{QStringLiteral("rfb://10.0.0.3:0")});
}

void TstRecentList::unwritable_place_keeps_the_list_in_memory() {
    QTemporaryDir dir;
    // A folder where the file should be.
    const QString path = dir.filePath(QStringLiteral("remote_connector.json"));
    QVERIFY(QDir().mkpath(path));
    RecentList list(path);
    QVERIFY(!list.add(QStringLiteral("rfb://10.0.0.3:0")));
    QCOMPARE(list.urls(), QStringList{QStringLiteral("rfb://10.0.0.3:0")});
    QVERIFY(!list.problem().isEmpty());
}

void TstRecentList::broken_file_is_copied_aside_once_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("broken"); // else of another version: kept, not copied
    QTest::newRow("cut short") << QByteArray("{\"version\": 0, \"urls\": [\"rfb://1") << true;
    QTest::newRow("a url not text")
        << QByteArray("{\"version\": 0, \"urls\": [\"rfb://10.0.0.1:0\", 7]}") << true;
    QTest::newRow("other version")
        << QByteArray("{\"version\": 1, \"urls\": [\"rfb://10.0.0.1:0\"]}") << false;
}

void TstRecentList::broken_file_is_copied_aside_once() {
    QFETCH(QByteArray, content);
    QFETCH(bool, broken);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("remote_connector.json"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QString bad = path + QStringLiteral(".bad");
    for (int i = 0; i < 2; ++i) {
        RecentList list(path);
        QVERIFY(!list.load());
        QVERIFY2(list.problem().startsWith(path + QStringLiteral(" (")),
                 qPrintable(list.problem()));
        QCOMPARE(list.problem().endsWith(QStringLiteral(", kept as ") + bad), broken);
    }
    QCOMPARE(QFile::exists(bad), broken);
    QVERIFY(!QFile::exists(bad + QStringLiteral(".1")));
    if (broken) {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
    // The next add replaces the file and leaves the copy.
    RecentList list(path);
    QVERIFY(list.add(QStringLiteral("rfb://10.0.0.3:0")));
    QVERIFY(list.problem().isEmpty());
    QCOMPARE(QFile::exists(bad), broken);
}

QTEST_GUILESS_MAIN(TstRecentList)
#include "tst_recent_list.moc"
