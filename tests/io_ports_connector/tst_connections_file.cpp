#include "io_ports_connector/connections_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace io_ports_connector;

Q_DECLARE_METATYPE(io_ports_connector::LoadResult::Status)

namespace {
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The saved file's text and its atomic writing.
class TstConnectionsFile : public QObject {
    Q_OBJECT
  private slots:
    void writes_version_first_without_line_end();
    void round_trip_keeps_order_flags_and_odd_paths();
    void file_cut_at_every_byte_keeps_the_whole_entries_before();
    void save_replaces_the_file_whole();
    void unwritable_file_data();
    void unwritable_file();
    void damaged_file_is_copied_aside_and_left_data();
    void damaged_file_is_copied_aside_and_left();
};

void TstConnectionsFile::writes_version_first_without_line_end() {
    QCOMPARE(serialize_connections({}), QByteArray("{\"version\":0,\"connections\":[]}"));
    const QByteArray one =
        serialize_connections({{QStringLiteral("a/b"), QStringLiteral("c"), true}});
    QVERIFY(one.startsWith("{\"version\":0,"));
    QVERIFY(!one.endsWith('\n'));
    const QJsonObject o = QJsonDocument::fromJson(one).object();
    QCOMPARE(o.value(QStringLiteral("version")).toInt(-1), 0);
    const QJsonObject c = o.value(QStringLiteral("connections")).toArray().at(0).toObject();
    QCOMPARE(c.value(QStringLiteral("output")).toString(), QStringLiteral("a/b"));
    QCOMPARE(c.value(QStringLiteral("input")).toString(), QStringLiteral("c"));
    QCOMPARE(c.value(QStringLiteral("disabled")), QJsonValue(true));
}

void TstConnectionsFile::round_trip_keeps_order_flags_and_odd_paths() {
    const QList<SavedConnection> list{
        {QStringLiteral("z/last"), QStringLiteral("a/first"), false},
        {QStringLiteral("quote\"and\\back}slash]"), QStringLiteral("keyboard/type_text(text)"),
         true},
        {QStringLiteral("\u00e9t\u00e9/\u6f22\u5b57"), QStringLiteral("tuvi/open(url)"), false},
    };
    const LoadResult r = parse_connections(serialize_connections(list));
    QCOMPARE(r.status, LoadResult::Status::Loaded);
    QCOMPARE(r.connections, list);
    QCOMPARE(r.skipped, 0);
}

// Whatever byte a file stops at, the entries that came whole before it are read,
// and nothing that was cut.
void TstConnectionsFile::file_cut_at_every_byte_keeps_the_whole_entries_before() {
    QList<SavedConnection> list;
    for (int i = 0; i < 4; ++i)
        list.append({QStringLiteral("out/%1}").arg(i), QStringLiteral("in/%1").arg(i), i % 2 == 1});
    const QByteArray text = serialize_connections(list);
    QList<qsizetype> ends; // where each entry's text ends
    qsizetype from = 0;
    const qsizetype head = serialize_connections({}).size() - 2;
    for (const SavedConnection& c : list) {
        const QByteArray entry = serialize_connections({c}).mid(head).chopped(2);
        from = text.indexOf(entry, from) + entry.size();
        ends.append(from);
    }
    for (qsizetype cut = 0; cut < text.size(); ++cut) {
        const LoadResult r = parse_connections(text.left(cut));
        qsizetype whole = 0;
        while (whole < ends.size() && ends[whole] <= cut)
            ++whole;
        const auto expected = list.mid(0, whole);
        QVERIFY2(r.connections == expected, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        if (whole > 0)
            QCOMPARE(r.status, LoadResult::Status::Damaged);
    }
}

void TstConnectionsFile::save_replaces_the_file_whole() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etc/io_ports_connector.conf"));
    QString error;
    QVERIFY(
        save_connections_file(path, {{QStringLiteral("a"), QStringLiteral("b"), false}}, &error));
    QVERIFY(save_connections_file(path, {}, &error));
    QCOMPARE(read_all(path), QByteArray("{\"version\":0,\"connections\":[]}"));
    // Nothing but the file is left in the folder.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("etc"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("io_ports_connector.conf")});
}

void TstConnectionsFile::unwritable_file_data() {
    QTest::addColumn<QString>("blocker"); // made before saving
    QTest::addColumn<bool>("blocker_is_folder");
    QTest::newRow("etc is a file") << QStringLiteral("etc") << false;
    QTest::newRow("the file's name is a folder")
        << QStringLiteral("etc/io_ports_connector.conf") << true;
}

void TstConnectionsFile::unwritable_file() {
    QFETCH(QString, blocker);
    QFETCH(bool, blocker_is_folder);
    QTemporaryDir dir;
    const QString blocker_path = dir.filePath(blocker);
    if (blocker_is_folder) {
        QVERIFY(QDir().mkpath(blocker_path + QStringLiteral("/keep")));
    } else {
        QFile f(blocker_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    QString error;
    QVERIFY(!save_connections_file(dir.filePath(QStringLiteral("etc/io_ports_connector.conf")),
                                   {{QStringLiteral("a"), QStringLiteral("b"), false}}, &error));
    QVERIFY(!error.isEmpty());
    // What was in the way is untouched.
    if (blocker_is_folder)
        QVERIFY(QDir(blocker_path + QStringLiteral("/keep")).exists());
    else
        QCOMPARE(read_all(blocker_path), QByteArray("not a folder"));
}

void TstConnectionsFile::damaged_file_is_copied_aside_and_left_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<LoadResult::Status>("status");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<bool>("copied");
    const QByteArray two =
        serialize_connections({{QStringLiteral("a"), QStringLiteral("b"), false},
                               {QStringLiteral("c"), QStringLiteral("d"), true}});
    QTest::newRow("cut in the second entry")
        << two.chopped(10) << LoadResult::Status::Damaged << 1 << true;
    QTest::newRow("not JSON") << QByteArray("a -> b") << LoadResult::Status::NotLoaded << 0 << true;
    QTest::newRow("no version") << QByteArray("{\"connections\":[]}")
                                << LoadResult::Status::NotLoaded << 0 << true;
    QTest::newRow("version 1 is left alone") << QByteArray("{\"version\":1,\"connections\":[]}")
                                             << LoadResult::Status::NotLoaded << 0 << false;
    QTest::newRow("whole") << two << LoadResult::Status::Loaded << 2 << false;
}

void TstConnectionsFile::damaged_file_is_copied_aside_and_left() {
    QFETCH(QByteArray, text);
    QFETCH(LoadResult::Status, status);
    QFETCH(int, loaded);
    QFETCH(bool, copied);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("io_ports_connector.conf"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const QString bad = path + QStringLiteral(".bad");
    // Loaded at every start: copied once.
    for (int i = 0; i < 2; ++i) {
        const LoadResult r = load_connections_file(path);
        QCOMPARE(r.status, status);
        QCOMPARE(int(r.connections.size()), loaded);
        QCOMPARE(r.problem.isEmpty(), status == LoadResult::Status::Loaded);
        QCOMPARE(r.kept_as, copied ? bad : QString());
    }
    QCOMPARE(read_all(path), text);
    QCOMPARE(read_all(bad), copied ? text : QByteArray());
    QVERIFY(!QFile::exists(bad + QStringLiteral(".1")));
}

QTEST_GUILESS_MAIN(TstConnectionsFile)
#include "tst_connections_file.moc"
