// Saved-state files: capped reads, version 0, broken files kept aside under
// names never reused, atomic saves that report why they failed.
#include "platform/saved_state.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using platform::SavedState;
using Status = SavedState::Status;
using Aside = SavedState::Aside;

Q_DECLARE_METATYPE(SavedState::Status)
Q_DECLARE_METATYPE(SavedState::Aside)

namespace {
const QByteArray MISSING("<missing>");

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : MISSING;
}
void write_all(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}
QStringList files_in(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
ino_t inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
SavedState::Options options(Aside aside, qint64 max_size = 1024, bool check_version = true) {
    SavedState::Options o;
    o.aside = aside;
    o.max_size = max_size;
    o.check_version = check_version;
    return o;
}
} // namespace

class TstSavedState : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        mDir = std::make_unique<QTemporaryDir>();
        mPath = mDir->path() + QStringLiteral("/etc/state.json");
    }
    void load_data();
    void load();
    void second_broken_file_is_kept_beside_the_first_data();
    void second_broken_file_is_kept_beside_the_first();
    void copies_of_the_same_broken_file_are_kept_once();
    void rejected_file_is_kept_aside();
    void no_free_name_overwrites_nothing();
    void unreadable_file_is_left_alone();
    void save_writes_the_object_atomically();
    void save_reports_why_it_failed_data();
    void save_reports_why_it_failed();
    void save_over_a_read_only_folder_keeps_the_old_file();
    void failed_write_leaves_the_old_file();

  private:
    std::unique_ptr<QTemporaryDir> mDir;
    QString mPath;
};

void TstSavedState::load_data() {
    QTest::addColumn<QByteArray>("bytes"); // MISSING: no file
    QTest::addColumn<bool>("check_version");
    QTest::addColumn<Aside>("aside");
    QTest::addColumn<Status>("status");
    QTest::addColumn<bool>("kept_aside");
    const QByteArray good(R"({"version": 0, "a": 1})");
    for (Aside aside : {Aside::Move, Aside::Copy}) {
        const char* mode = aside == Aside::Move ? "move: " : "copy: ";
        auto row = [mode](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QLatin1String(mode) + QLatin1String(name)));
        };
        row("missing") << MISSING << true << aside << Status::Missing << false;
        row("good") << good << true << aside << Status::Loaded << false;
        row("version 0.0") << QByteArray(R"({"version": 0.0, "a": 1})") << true << aside
                           << Status::Loaded << false;
        row("version 1 is kept and ignored") << QByteArray(R"({"version": 1, "a": 1})") << true
                                             << aside << Status::WrongVersion << false;
        row("version 2.5") << QByteArray(R"({"version": 2.5})") << true << aside
                           << Status::WrongVersion << false;
        row("version 1e999 does not parse")
            << QByteArray(R"({"version": 1e999})") << true << aside << Status::Broken << true;
        row("any version when not checked")
            << QByteArray(R"({"version": 3, "a": 1})") << false << aside << Status::Loaded << false;
        row("no version when not checked")
            << QByteArray(R"({"a": 1})") << false << aside << Status::Loaded << false;
        row("no version") << QByteArray(R"({"a": 1})") << true << aside << Status::Broken << true;
        row("version as text") << QByteArray(R"({"version": "0", "a": 1})") << true << aside
                               << Status::Broken << true;
        row("cut short") << good.chopped(3) << true << aside << Status::Broken << true;
        row("a list") << QByteArray("[0]") << false << aside << Status::Broken << true;
        row("empty") << QByteArray() << true << aside << Status::Broken << true;
        row("binary") << QByteArray("\x00\xff\x10", 3) << true << aside << Status::Broken << true;
        row("deep nesting") << QByteArray(1000, '[') << true << aside << Status::Broken << true;
        row("at the cap") << QByteArray(R"({"version":0,"a":")") + QByteArray(1024 - 20, 'x') +
                                 "\"}"
                          << true << aside << Status::Loaded << false;
        row("one byte past the cap")
            << QByteArray(R"({"version":0,"a":")") + QByteArray(1024 - 19, 'x') + "\"}" << true
            << aside << Status::TooLarge << true;
    }
}

void TstSavedState::load() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, check_version);
    QFETCH(Aside, aside);
    QFETCH(Status, status);
    QFETCH(bool, kept_aside);
    if (bytes != MISSING)
        write_all(mPath, bytes);
    const SavedState state(mPath, options(aside, 1024, check_version));
    const SavedState::Result r = state.load();
    QCOMPARE(r.status, status);
    QCOMPARE(r.loaded(), status == Status::Loaded);
    if (r.loaded())
        QCOMPARE(r.object.value(QStringLiteral("a")).isUndefined(), false);
    else
        QVERIFY(r.object.isEmpty());
    QCOMPARE(r.error.isEmpty(), status == Status::Missing || status == Status::Loaded);
    const QString bad = mPath + QStringLiteral(".bad");
    if (kept_aside) {
        QCOMPARE(r.kept_as, bad);
        QCOMPARE(read_all(bad), bytes);
        QVERIFY(r.describe(mPath).startsWith(mPath + QStringLiteral(" (") + r.error));
        QVERIFY(r.describe(mPath).endsWith(QStringLiteral("), kept as ") + bad));
        // Moved: gone from its place; copied: left as it was.
        QCOMPARE(read_all(mPath), aside == Aside::Move ? MISSING : bytes);
    } else {
        QVERIFY(r.kept_as.isEmpty());
        QVERIFY(!QFile::exists(bad));
        QCOMPARE(read_all(mPath), bytes);
    }
    // The same checks on bytes from elsewhere, which keep nothing aside.
    if (bytes != MISSING) {
        const SavedState::Result p = SavedState::parse(bytes, state.options());
        QCOMPARE(p.status, status);
        QCOMPARE(p.object, r.object);
        QVERIFY(p.kept_as.isEmpty());
    }
}

void TstSavedState::second_broken_file_is_kept_beside_the_first_data() {
    QTest::addColumn<Aside>("aside");
    QTest::newRow("move") << Aside::Move;
    QTest::newRow("copy") << Aside::Copy;
}

void TstSavedState::second_broken_file_is_kept_beside_the_first() {
    QFETCH(Aside, aside);
    const SavedState state(mPath, options(aside));
    write_all(mPath, "first {");
    QCOMPARE(state.load().kept_as, mPath + QStringLiteral(".bad"));
    // A later save replaces the file and leaves the broken one aside.
    QVERIFY(state.save(QJsonObject{{QStringLiteral("version"), 0}}, QJsonDocument::Compact));
    QVERIFY(state.load().loaded());
    QCOMPARE(read_all(mPath + QStringLiteral(".bad")), QByteArray("first {"));
    write_all(mPath, "second {");
    const SavedState::Result r = state.load();
    QCOMPARE(r.status, Status::Broken);
    QCOMPARE(r.kept_as, mPath + QStringLiteral(".bad.1"));
    QCOMPARE(read_all(mPath + QStringLiteral(".bad")), QByteArray("first {"));
    QCOMPARE(read_all(mPath + QStringLiteral(".bad.1")), QByteArray("second {"));
    // Names follow the newest one kept, also when an older one was removed.
    QVERIFY(QFile::remove(mPath + QStringLiteral(".bad")));
    write_all(mPath, "third {");
    QCOMPARE(state.load().kept_as, mPath + QStringLiteral(".bad.2"));
    QCOMPARE(read_all(mPath + QStringLiteral(".bad.1")), QByteArray("second {"));
}

void TstSavedState::copies_of_the_same_broken_file_are_kept_once() {
    const SavedState state(mPath, options(Aside::Copy));
    write_all(mPath, "broken {");
    for (int i = 0; i < 3; ++i) {
        const SavedState::Result r = state.load();
        QCOMPARE(r.status, Status::Broken);
        QCOMPARE(r.kept_as, mPath + QStringLiteral(".bad"));
    }
    QCOMPARE(files_in(QFileInfo(mPath).path()),
             (QStringList{QStringLiteral("state.json"), QStringLiteral("state.json.bad")}));
    // Another broken text of the same size is a new copy.
    write_all(mPath, "broken [");
    QCOMPARE(state.load().kept_as, mPath + QStringLiteral(".bad.1"));
    QCOMPARE(read_all(mPath + QStringLiteral(".bad")), QByteArray("broken {"));
    QCOMPARE(read_all(mPath + QStringLiteral(".bad.1")), QByteArray("broken ["));
}

void TstSavedState::rejected_file_is_kept_aside() {
    const QByteArray text(R"({"version": 0, "list": 3})");
    write_all(mPath, text);
    const SavedState state(mPath, options(Aside::Move));
    SavedState::Result r = state.load();
    QVERIFY(r.loaded());
    r = state.reject(r, QStringLiteral("\"list\" is not a list"));
    QCOMPARE(r.status, Status::Broken);
    QVERIFY(r.object.isEmpty());
    QCOMPARE(r.describe(mPath), mPath + QStringLiteral(" (\"list\" is not a list), kept as ") +
                                    mPath + QStringLiteral(".bad"));
    QCOMPARE(read_all(mPath + QStringLiteral(".bad")), text);
    QVERIFY(!QFile::exists(mPath));
}

void TstSavedState::no_free_name_overwrites_nothing() {
    write_all(mPath + QStringLiteral(".bad"), "0");
    for (int n = 1; n < 100; ++n)
        write_all(mPath + QStringLiteral(".bad.") + QString::number(n), QByteArray::number(n));
    write_all(mPath, "broken {");
    const SavedState state(mPath, options(Aside::Move));
    const SavedState::Result r = state.load();
    QCOMPARE(r.status, Status::Broken);
    QVERIFY(r.kept_as.isEmpty());
    QVERIFY(!r.aside_error.isEmpty());
    QVERIFY(r.describe(mPath).contains(QStringLiteral("could not be kept aside: ")));
    QCOMPARE(read_all(mPath), QByteArray("broken {"));
    QCOMPARE(read_all(mPath + QStringLiteral(".bad")), QByteArray("0"));
    QCOMPARE(read_all(mPath + QStringLiteral(".bad.99")), QByteArray("99"));
}

void TstSavedState::unreadable_file_is_left_alone() {
    // A folder where the file should be.
    QVERIFY(QDir().mkpath(mPath));
    const SavedState state(mPath, options(Aside::Move));
    const SavedState::Result r = state.load();
    QCOMPARE(r.status, Status::Unreadable);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(r.kept_as.isEmpty());
    QVERIFY(QFileInfo(mPath).isDir());
    QVERIFY(!QFile::exists(mPath + QStringLiteral(".bad")));
}

void TstSavedState::save_writes_the_object_atomically() {
    const SavedState state(mPath);
    const QJsonObject object{{QStringLiteral("version"), 0},
                             {QStringLiteral("urls"), QJsonArray{QStringLiteral("a")}}};
    QString error;
    QVERIFY(state.save(object, QJsonDocument::Indented, &error)); // makes the folder
    QVERIFY(error.isEmpty());
    QCOMPARE(read_all(mPath), QJsonDocument(object).toJson(QJsonDocument::Indented));
    const ino_t first = inode(mPath);
    QVERIFY(state.save(object, QJsonDocument::Compact, &error));
    QCOMPARE(read_all(mPath), QJsonDocument(object).toJson(QJsonDocument::Compact));
    // A new file took the old one's name, and nothing else is left in the folder.
    QVERIFY(inode(mPath) != first);
    QCOMPARE(files_in(QFileInfo(mPath).path()), QStringList{QStringLiteral("state.json")});
    QCOMPARE(state.load().object, object);
    QVERIFY(state.save_bytes("{\"version\":0}", &error));
    QCOMPARE(read_all(mPath), QByteArray("{\"version\":0}"));
}

void TstSavedState::save_reports_why_it_failed_data() {
    QTest::addColumn<QString>("blocker"); // made before saving, relative to the temporary dir
    QTest::addColumn<bool>("blocker_is_folder");
    QTest::addColumn<bool>("make_folder");
    QTest::newRow("no folder, not made") << QString() << false << false;
    QTest::newRow("the folder is a file") << QStringLiteral("etc") << false << true;
    QTest::newRow("the name is a folder") << QStringLiteral("etc/state.json") << true << true;
}

void TstSavedState::save_reports_why_it_failed() {
    QFETCH(QString, blocker);
    QFETCH(bool, blocker_is_folder);
    QFETCH(bool, make_folder);
    const QString blocker_path = mDir->path() + QLatin1Char('/') + blocker;
    if (blocker_is_folder)
        QVERIFY(QDir().mkpath(blocker_path + QStringLiteral("/keep")));
    else if (!blocker.isEmpty())
        write_all(blocker_path, "not a folder");
    SavedState::Options o;
    o.make_folder = make_folder;
    QString error;
    QVERIFY(!SavedState(mPath, o).save(QJsonObject{{QStringLiteral("version"), 0}},
                                       QJsonDocument::Compact, &error));
    QVERIFY(!error.isEmpty());
    // What was in the way is untouched.
    if (blocker_is_folder)
        QVERIFY(QDir(blocker_path + QStringLiteral("/keep")).exists());
    else if (!blocker.isEmpty())
        QCOMPARE(read_all(blocker_path), QByteArray("not a folder"));
    else
        QVERIFY(!QFile::exists(QFileInfo(mPath).path()));
}

void TstSavedState::save_over_a_read_only_folder_keeps_the_old_file() {
    write_all(mPath, "old contents");
    const QString dir = QFileInfo(mPath).path();
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto restore = qScopeGuard([&dir] {
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
    });
    QFile probe(dir + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        QSKIP("permissions do not bind this user (root)");
    }
    QString error;
    QVERIFY(!SavedState(mPath).save(QJsonObject{{QStringLiteral("version"), 0}},
                                    QJsonDocument::Compact, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(read_all(mPath), QByteArray("old contents"));
}

// A write that stops part way (here: the process's file size limit, which binds
// every user) fails the save and leaves the old file whole, with no temporary
// file beside it.
void TstSavedState::failed_write_leaves_the_old_file() {
    const SavedState state(mPath);
    QVERIFY(state.save(QJsonObject{{QStringLiteral("version"), 0}}, QJsonDocument::Compact));
    const QByteArray before = read_all(mPath);
    struct rlimit old {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved =
        state.save(QJsonObject{{QStringLiteral("version"), 0},
                               {QStringLiteral("big"), QString(100000, QLatin1Char('x'))}},
                   QJsonDocument::Compact, &error);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    QCOMPARE(read_all(mPath), before);
    QCOMPARE(files_in(QFileInfo(mPath).path()), QStringList{QStringLiteral("state.json")});
}

QTEST_GUILESS_MAIN(TstSavedState)
#include "tst_saved_state.moc"
