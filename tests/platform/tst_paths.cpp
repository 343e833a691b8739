#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The id of a process that has ended (and been reaped).
qint64 ended_pid() {
    QProcess p;
    p.start(QStringLiteral("true"), {});
    if (!p.waitForStarted())
        return -1;
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestPaths : public QObject {
    Q_OBJECT
  private slots:
    void process_exists();
    void dirs_of_ended_processes_data();
    void dirs_of_ended_processes();
};

void TestPaths::process_exists() {
    QVERIFY(platform::process_exists(QCoreApplication::applicationPid()));
    QVERIFY(platform::process_exists(1)); // init, of another user too
    const qint64 ended = ended_pid();
    QVERIFY(ended > 0);
    QVERIFY(!platform::process_exists(ended));
    // Ids that would address process groups or no process at all.
    QVERIFY(!platform::process_exists(0));
    QVERIFY(!platform::process_exists(-1));
    QVERIFY(!platform::process_exists(qint64(1) << 40));
}

void TestPaths::dirs_of_ended_processes_data() {
    QTest::addColumn<QString>("name"); // ENDED and OWN stand for process ids
    QTest::addColumn<QString>("kind"); // dir, link (to a folder elsewhere) or file
    QTest::addColumn<bool>("removed");
    QTest::newRow("ended process") << u"tuvi-ENDED-1700000000"_s << u"dir"_s << true;
    QTest::newRow("ended, no time") << u"tuvi-ENDED"_s << u"dir"_s << true;
    QTest::newRow("running process") << u"tuvi-1-1700000000"_s << u"dir"_s << false;
    QTest::newRow("this process") << u"tuvi-OWN-1700000000"_s << u"dir"_s << false;
    QTest::newRow("other prefix") << u"quib-ENDED-1700000000"_s << u"dir"_s << false;
    QTest::newRow("prefix runs on") << u"tuvix-ENDED-1700000000"_s << u"dir"_s << false;
    QTest::newRow("not a number") << u"tuvi-abc-1700000000"_s << u"dir"_s << false;
    QTest::newRow("signed number") << u"tuvi-+ENDED-1"_s << u"dir"_s << false;
    QTest::newRow("id 0") << u"tuvi-0-1700000000"_s << u"dir"_s << false;
    QTest::newRow("beyond any id") << u"tuvi-9999999999-1"_s << u"dir"_s << false;
    QTest::newRow("link to a folder") << u"tuvi-ENDED-7"_s << u"link"_s << true;
    QTest::newRow("plain file") << u"tuvi-ENDED-8"_s << u"file"_s << false;
}

void TestPaths::dirs_of_ended_processes() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    const qint64 ended = ended_pid();
    QVERIFY(ended > 0);
    name.replace(QStringLiteral("ENDED"), QString::number(ended));
    name.replace(QStringLiteral("OWN"), QString::number(QCoreApplication::applicationPid()));

    QTemporaryDir tmp;
    QTemporaryDir elsewhere;
    write(elsewhere.filePath(QStringLiteral("target/file")), "kept");
    const QString path = tmp.filePath(name);
    if (kind == QLatin1String("dir")) {
        write(path + QStringLiteral("/quib_data/a/quib.js"), "x");
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("target")),
                            path + QStringLiteral("/in")));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("target")), path));
    } else {
        write(path, "file");
    }
    write(tmp.filePath(QStringLiteral("other/file")), "other");

    QCOMPARE(platform::remove_dirs_of_ended_processes(tmp.path(), QStringLiteral("tuvi")),
             removed ? 1 : 0);
    QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !removed);
    // Nothing is followed out of the folder, and nothing else in it goes.
    QVERIFY(QFile::exists(elsewhere.filePath(QStringLiteral("target/file"))));
    QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("other/file"))));
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
