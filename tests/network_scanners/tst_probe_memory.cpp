// The RFB probe memory: its file, its times on an injected clock, one look per scan.
#include "network_scanners/probe_memory.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using network_scanners::ProbeMemory;
using V = ProbeMemory::Verdict;

Q_DECLARE_METATYPE(ProbeMemory::Verdict)

namespace {

constexpr qint64 T0 = 1767000000000;
const QString ADDRESS = QStringLiteral("127.0.0.1");
constexpr int PORT = 5907;

QByteArray memory_file(const QString& key, qint64 when) {
    return QByteArrayLiteral("{\"version\": 0, \"answered\": {\"") + key.toLatin1() +
           "\": " + QByteArray::number(when) + "}}";
}

bool write(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QJsonObject read_json(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object()
                                       : QJsonObject();
}

} // namespace

class TstProbeMemory : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void file_read_at_scan_start_data();
    void file_read_at_scan_start();
    void answer_survives_restarts_for_the_hold_time();
    void each_port_once_per_scan();
    void closed_port_is_forgotten_and_expired_ones_leave_the_file();
    void save_failure_keeps_the_scan_going();
    void broken_file_is_kept_aside_once();

  private:
    QString path() const { return mDir->filePath(QStringLiteral("etc/rfb_probe_memory.json")); }

    std::unique_ptr<QTemporaryDir> mDir;
    qint64 mNow = T0;
};

void TstProbeMemory::init() {
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(mDir->filePath(QStringLiteral("etc"))));
    mNow = T0;
}

void TstProbeMemory::file_read_at_scan_start_data() {
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<ProbeMemory::Verdict>("verdict");
    const QString key = QStringLiteral("127.0.0.1:5907");
    const qint64 hold = ProbeMemory::HOLD_MS;
    QTest::newRow("no file") << QByteArray() << V::Probe;
    QTest::newRow("fresh") << memory_file(key, T0 - 60000) << V::Remembered;
    QTest::newRow("just inside the hold time") << memory_file(key, T0 - hold + 1) << V::Remembered;
    QTest::newRow("expired at the hold time") << memory_file(key, T0 - hold) << V::Probe;
    QTest::newRow("expired long ago") << memory_file(key, T0 - 24 * 3600 * 1000) << V::Probe;
    QTest::newRow("ahead of the clock") << memory_file(key, T0 + 60000) << V::Probe;
    QTest::newRow("other port") << memory_file(QStringLiteral("127.0.0.1:5908"), T0) << V::Probe;
    QTest::newRow("other address") << memory_file(QStringLiteral("127.0.0.2:5907"), T0) << V::Probe;
    QTest::newRow("not JSON") << QByteArrayLiteral("{\"version\": 0, \"answered\": {") << V::Probe;
    QTest::newRow("empty file") << QByteArrayLiteral("") << V::Probe;
    QTest::newRow("another version")
        << QByteArrayLiteral("{\"version\": 1, \"answered\": {\"127.0.0.1:5907\": 1767000000000}}")
        << V::Probe;
    QTest::newRow("no version") << QByteArrayLiteral(
                                       "{\"answered\": {\"127.0.0.1:5907\": 1767000000000}}")
                                << V::Probe;
    QTest::newRow("answered not an object")
        << QByteArrayLiteral("{\"version\": 0, \"answered\": [\"127.0.0.1:5907\"]}") << V::Probe;
    QTest::newRow("time not a number")
        << QByteArrayLiteral("{\"version\": 0, \"answered\": {\"127.0.0.1:5907\": \"now\"}}")
        << V::Probe;
    QTest::newRow("time far out of range")
        << QByteArrayLiteral("{\"version\": 0, \"answered\": {\"127.0.0.1:5907\": 1e40}}")
        << V::Probe;
    QTest::newRow("time just past the 64-bit range")
        << QByteArrayLiteral(
               "{\"version\": 0, \"answered\": {\"127.0.0.1:5907\": 9223372036854775808}}")
        << V::Probe;
    QTest::newRow("a list, not an object") << QByteArrayLiteral("[0]") << V::Probe;
    // Larger than any memory file: not read at all.
    QTest::newRow("oversized") << memory_file(key, T0).append(
                                      QByteArray(ProbeMemory::MAX_FILE_SIZE, ' '))
                               << V::Probe;
}

void TstProbeMemory::file_read_at_scan_start() {
    QFETCH(QByteArray, content);
    QFETCH(ProbeMemory::Verdict, verdict);
    if (!content.isNull())
        QVERIFY(write(path(), content));
    ProbeMemory memory(path(), [this] { return mNow; });
    QCOMPARE(memory.check(ADDRESS, PORT), verdict);
    // Whatever was there, an answer is saved as a memory file the next start
    // reads, with the entries still fresh.
    memory.answered(QStringLiteral("127.0.0.1"), 5910);
    QVERIFY(memory.save_error().isEmpty());
    const QJsonObject top = read_json(path());
    QCOMPARE(top.value(QLatin1String("version")).toInt(-1), 0);
    QCOMPARE(top.value(QLatin1String("answered"))
                 .toObject()
                 .value(QLatin1String("127.0.0.1:5910"))
                 .toDouble(),
             double(T0));
    ProbeMemory next(path(), [this] { return mNow; });
    QCOMPARE(next.check(ADDRESS, 5910), V::Remembered);
    QCOMPARE(next.check(ADDRESS, PORT), verdict);
}

void TstProbeMemory::answer_survives_restarts_for_the_hold_time() {
    {
        ProbeMemory first(path(), [this] { return mNow; });
        QCOMPARE(first.check(ADDRESS, PORT), V::Probe);
        first.answered(ADDRESS, PORT);
    }
    // Each start of the application reads the file anew.
    mNow = T0 + ProbeMemory::HOLD_MS - 1;
    ProbeMemory restarted(path(), [this] { return mNow; });
    QCOMPARE(restarted.check(ADDRESS, PORT), V::Remembered);
    // Being reported from the memory does not renew it.
    mNow = T0 + ProbeMemory::HOLD_MS;
    ProbeMemory later(path(), [this] { return mNow; });
    QCOMPARE(later.check(ADDRESS, PORT), V::Probe);
    later.answered(ADDRESS, PORT);
    mNow += ProbeMemory::HOLD_MS - 1;
    ProbeMemory again(path(), [this] { return mNow; });
    QCOMPARE(again.check(ADDRESS, PORT), V::Remembered);
}

void TstProbeMemory::each_port_once_per_scan() {
    QVERIFY(write(path(), memory_file(QStringLiteral("127.0.0.1:5907"), T0)));
    ProbeMemory memory(path(), [this] { return mNow; });
    QCOMPARE(memory.check(ADDRESS, 5907), V::Remembered);
    QCOMPARE(memory.check(ADDRESS, 5907), V::Seen);
    QCOMPARE(memory.check(ADDRESS, 5908), V::Probe);
    memory.answered(ADDRESS, 5908);
    QCOMPARE(memory.check(ADDRESS, 5908), V::Seen);
    // Answered before this scan looked at it (an attempt of the same scan).
    memory.answered(ADDRESS, 5909);
    QCOMPARE(memory.check(ADDRESS, 5909), V::Seen);
    QCOMPARE(memory.check(QStringLiteral("127.0.0.2"), 5907), V::Probe);
}

void TstProbeMemory::closed_port_is_forgotten_and_expired_ones_leave_the_file() {
    ProbeMemory memory(path(), [this] { return mNow; });
    memory.answered(ADDRESS, 5900);
    mNow += 1000;
    memory.answered(ADDRESS, 5901);
    QCOMPARE(memory.size(), 2);
    memory.closed(ADDRESS, 5901);
    QCOMPARE(memory.size(), 1);
    QCOMPARE(read_json(path()).value(QLatin1String("answered")).toObject().keys(),
             QStringList{QStringLiteral("127.0.0.1:5900")});
    // 5900's answer runs out; the next save leaves it out.
    mNow = T0 + ProbeMemory::HOLD_MS;
    memory.answered(ADDRESS, 5902);
    QCOMPARE(read_json(path()).value(QLatin1String("answered")).toObject().keys(),
             QStringList{QStringLiteral("127.0.0.1:5902")});
}

void TstProbeMemory::save_failure_keeps_the_scan_going() {
    // The memory's folder is a file: nothing can be saved.
    const QString blocked = mDir->filePath(QStringLiteral("blocked"));
    QVERIFY(write(blocked, "x"));
    ProbeMemory memory(blocked + QStringLiteral("/etc/rfb_probe_memory.json"),
                       [this] { return mNow; });
    QCOMPARE(memory.check(ADDRESS, PORT), V::Probe);
    memory.answered(ADDRESS, PORT);
    QVERIFY(!memory.save_error().isEmpty());
    QCOMPARE(memory.check(ADDRESS, PORT), V::Seen);
    QVERIFY(memory.is_fresh(ADDRESS, PORT));
}

// A broken memory file is kept as NAME.bad for a look, once however often it is
// met; the memory starts afresh beside it.
void TstProbeMemory::broken_file_is_kept_aside_once() {
    const QByteArray broken = QByteArrayLiteral("{\"version\": 0, \"answered\": [1]}");
    QVERIFY(write(path(), broken));
    for (int start = 0; start < 2; ++start) {
        ProbeMemory memory(path(), [this] { return mNow; });
        QCOMPARE(memory.check(ADDRESS, PORT), ProbeMemory::Verdict::Probe);
    }
    QFile bad(path() + QStringLiteral(".bad"));
    QVERIFY(bad.open(QIODevice::ReadOnly));
    QCOMPARE(bad.readAll(), broken);
    QVERIFY(!QFile::exists(path() + QStringLiteral(".bad.1")));
    ProbeMemory memory(path(), [this] { return mNow; });
    memory.answered(ADDRESS, PORT);
    ProbeMemory next(path(), [this] { return mNow; });
    QCOMPARE(next.check(ADDRESS, PORT), ProbeMemory::Verdict::Remembered);
}

QTEST_GUILESS_MAIN(TstProbeMemory)
#include "tst_probe_memory.moc"
