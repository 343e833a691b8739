// The saved VNC options: per-host round trips, keys of others kept, atomic
// replacement, and broken files kept aside.
#include "orvel_vnc/vnc_settings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using orvel_vnc::EncodingPrefs;
using orvel_vnc::VncSettingsFile;
using P = EncodingPrefs::Preferred;

Q_DECLARE_METATYPE(EncodingPrefs)

namespace {
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void write_all(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}
QJsonObject json(const QString& path) {
    return QJsonDocument::fromJson(read_all(path)).object();
}
ino_t inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

class TstVncSettings : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        mDir = std::make_unique<QTemporaryDir>();
        mPath = mDir->path() + QStringLiteral("/etc/orvel_vnc.json");
    }
    void round_trip_data();
    void round_trip();
    void hosts_apart_and_unknown_keys_kept();
    void values_out_of_range_read_as_defaults();
    void touch_mode_per_host();
    void saved_atomically();
    void broken_file_kept_aside_data();
    void broken_file_kept_aside();

  private:
    std::unique_ptr<QTemporaryDir> mDir;
    QString mPath;
};

void TstVncSettings::round_trip_data() {
    QTest::addColumn<EncodingPrefs>("prefs");
    QTest::newRow("defaults") << EncodingPrefs{};
    QTest::newRow("tight, jpeg 6, level 1") << EncodingPrefs{P::Tight, 6, 1};
    QTest::newRow("zrle, level 9") << EncodingPrefs{P::Zrle, -1, 9};
    QTest::newRow("hextile, jpeg 0, level 0") << EncodingPrefs{P::Hextile, 0, 0};
    QTest::newRow("raw") << EncodingPrefs{P::Raw, 9, -1};
}

void TstVncSettings::round_trip() {
    QFETCH(EncodingPrefs, prefs);
    const VncSettingsFile f(mPath);
    QCOMPARE(f.load(QStringLiteral("10.1.2.3:5901")), EncodingPrefs{}); // no file yet
    QString error, problem;
    QVERIFY(f.save(QStringLiteral("10.1.2.3:5901"), prefs, &error, &problem));
    QVERIFY(error.isEmpty());
    QVERIFY(problem.isEmpty());
    QCOMPARE(f.load(QStringLiteral("10.1.2.3:5901"), &problem), prefs);
    QVERIFY(problem.isEmpty());
    // The names in the file are the documented ones.
    const QJsonObject host = json(mPath)
                                 .value(QStringLiteral("hosts"))
                                 .toObject()
                                 .value(QStringLiteral("10.1.2.3:5901"))
                                 .toObject();
    QCOMPARE(host.value(QStringLiteral("preferred_encoding")).toString(),
             VncSettingsFile::preferred_name(prefs.preferred));
    QCOMPARE(host.value(QStringLiteral("jpeg_quality")).toInt(), prefs.jpeg_quality);
    QCOMPARE(host.value(QStringLiteral("compression_level")).toInt(), prefs.compression_level);
}

void TstVncSettings::hosts_apart_and_unknown_keys_kept() {
    write_all(mPath, R"({"version": 3, "other": [1, 2],
        "hosts": {"a:1": {"preferred_encoding": "raw", "colour": "blue"},
                  "b:2": {"preferred_encoding": "zrle", "jpeg_quality": 4}}})");
    const VncSettingsFile f(mPath);
    QCOMPARE(f.load(QStringLiteral("b:2")), (EncodingPrefs{P::Zrle, 4, -1}));
    QVERIFY(f.save(QStringLiteral("a:1"), {P::Tight, 2, 3}));
    QVERIFY(f.save(QStringLiteral("c:3"), {P::Hextile, -1, 5}));
    QCOMPARE(f.load(QStringLiteral("a:1")), (EncodingPrefs{P::Tight, 2, 3}));
    QCOMPARE(f.load(QStringLiteral("b:2")), (EncodingPrefs{P::Zrle, 4, -1}));
    QCOMPARE(f.load(QStringLiteral("c:3")), (EncodingPrefs{P::Hextile, -1, 5}));
    QCOMPARE(f.load(QStringLiteral("d:4")), EncodingPrefs{});
    const QJsonObject top = json(mPath);
    QCOMPARE(top.value(QStringLiteral("version")).toInt(), 3);
    QCOMPARE(top.value(QStringLiteral("other")).toVariant(), QVariant(QVariantList{1, 2}));
    QCOMPARE(top.value(QStringLiteral("hosts"))
                 .toObject()
                 .value(QStringLiteral("a:1"))
                 .toObject()
                 .value(QStringLiteral("colour"))
                 .toString(),
             QStringLiteral("blue"));
    // Host keys: the address in lower case and the TCP port.
    QCOMPARE(VncSettingsFile::host_key(QStringLiteral("WorkStation.lan"), 5901),
             QStringLiteral("workstation.lan:5901"));
}

void TstVncSettings::touch_mode_per_host() {
    using orvel_vnc::TouchMode;
    write_all(mPath, R"({"hosts": {"a:1": {"preferred_encoding": "raw", "touch_mode": "sideways"},
                                   "b:2": {"touch_mode": 2}}})");
    const VncSettingsFile f(mPath);
    // Unknown names and other types read as the default.
    QCOMPARE(f.load_touch_mode(QStringLiteral("a:1")), TouchMode::Classic);
    QCOMPARE(f.load_touch_mode(QStringLiteral("b:2")), TouchMode::Classic);
    QCOMPARE(f.load_touch_mode(QStringLiteral("z:9")), TouchMode::Classic);
    QVERIFY(f.save_touch_mode(QStringLiteral("a:1"), TouchMode::Touchpad));
    QVERIFY(f.save_touch_mode(QStringLiteral("c:3"), TouchMode::Direct));
    QCOMPARE(f.load_touch_mode(QStringLiteral("a:1")), TouchMode::Touchpad);
    QCOMPARE(f.load_touch_mode(QStringLiteral("c:3")), TouchMode::Direct);
    // The encoding beside it is kept, and saving the encoding keeps the mode.
    QCOMPARE(f.load(QStringLiteral("a:1")).preferred, P::Raw);
    QVERIFY(f.save(QStringLiteral("c:3"), {P::Tight, 2, 3}));
    QCOMPARE(f.load_touch_mode(QStringLiteral("c:3")), TouchMode::Direct);
    const QJsonObject a = json(mPath)
                              .value(QStringLiteral("hosts"))
                              .toObject()
                              .value(QStringLiteral("a:1"))
                              .toObject();
    QCOMPARE(a.value(QStringLiteral("touch_mode")).toString(), QStringLiteral("touchpad"));
}

void TstVncSettings::values_out_of_range_read_as_defaults() {
    write_all(mPath, R"({"hosts": {
        "a:1": {"preferred_encoding": "fast", "jpeg_quality": 12, "compression_level": 3},
        "b:2": {"preferred_encoding": 7, "jpeg_quality": "high", "compression_level": 2.5},
        "c:3": {"preferred_encoding": "tight", "jpeg_quality": -2, "compression_level": -1},
        "d:4": "not an object",
        "e:5": {"preferred_encoding": "raw", "jpeg_quality": 1e40, "compression_level": -1e300},
        "f:6": {"jpeg_quality": 4294967302, "compression_level": 9.000001}}})");
    const VncSettingsFile f(mPath);
    QString problem;
    QCOMPARE(f.load(QStringLiteral("a:1"), &problem), (EncodingPrefs{P::Auto, -1, 3}));
    QCOMPARE(f.load(QStringLiteral("b:2"), &problem), EncodingPrefs{});
    QCOMPARE(f.load(QStringLiteral("c:3"), &problem), (EncodingPrefs{P::Tight, -1, -1}));
    QCOMPARE(f.load(QStringLiteral("d:4"), &problem), EncodingPrefs{});
    QCOMPARE(f.load(QStringLiteral("e:5"), &problem), (EncodingPrefs{P::Raw, -1, -1}));
    QCOMPARE(f.load(QStringLiteral("f:6"), &problem), EncodingPrefs{});
    QVERIFY(problem.isEmpty()); // the file itself is sound: nothing moved aside
    QVERIFY(!QFile::exists(mPath + QStringLiteral(".bad")));
    // Saving over an entry that was no object makes one.
    QVERIFY(f.save(QStringLiteral("d:4"), {P::Raw, -1, -1}));
    QCOMPARE(f.load(QStringLiteral("d:4")), (EncodingPrefs{P::Raw, -1, -1}));
}

void TstVncSettings::saved_atomically() {
    const VncSettingsFile f(mPath);
    QVERIFY(f.save(QStringLiteral("a:1"), {P::Tight, 1, 1}));
    const ino_t first = inode(mPath);
    QVERIFY(first != 0);
    QVERIFY(f.save(QStringLiteral("a:1"), {P::Zrle, 2, 2}));
    // A new file took the old one's name: never rewritten in place.
    QVERIFY(inode(mPath) != first);
    // Nothing but the file is left behind in its folder.
    QCOMPARE(QDir(QFileInfo(mPath).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("orvel_vnc.json")});
    // A save that cannot write leaves the old contents and says why.
    const QByteArray before = read_all(mPath);
    const VncSettingsFile blocked(mDir->path() + QStringLiteral("/etc/orvel_vnc.json/x.json"));
    QString error;
    QVERIFY(!blocked.save(QStringLiteral("a:1"), {P::Raw, 3, 3}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(read_all(mPath), before);
}

void TstVncSettings::broken_file_kept_aside_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("not json") << QByteArray("hosts = tight");
    QTest::newRow("cut short") << QByteArray(R"({"hosts": {"a:1": {"preferred_encoding": "ti)");
    QTest::newRow("a list") << QByteArray("[1, 2]");
    QTest::newRow("hosts not an object") << QByteArray(R"({"hosts": 3})");
    QTest::newRow("binary") << QByteArray("\x00\xff\x10", 3);
}

void TstVncSettings::broken_file_kept_aside() {
    QFETCH(QByteArray, text);
    write_all(mPath, text);
    const VncSettingsFile f(mPath);
    QString problem;
    QCOMPARE(f.load(QStringLiteral("a:1"), &problem), EncodingPrefs{});
    QVERIFY2(problem.startsWith(QStringLiteral("Broken settings file ") + mPath),
             qPrintable(problem));
    QVERIFY(problem.endsWith(QStringLiteral("kept as ") + mPath + QStringLiteral(".bad")));
    QCOMPARE(read_all(mPath + QStringLiteral(".bad")), text);
    QVERIFY(!QFile::exists(mPath));
    // The next save starts a sound file; the broken one stays aside.
    problem.clear();
    QVERIFY(f.save(QStringLiteral("a:1"), {P::Hextile, 2, 2}, nullptr, &problem));
    QVERIFY(problem.isEmpty());
    QCOMPARE(f.load(QStringLiteral("a:1")), (EncodingPrefs{P::Hextile, 2, 2}));
    QCOMPARE(read_all(mPath + QStringLiteral(".bad")), text);
    // Broken again: kept beside the older one.
    write_all(mPath, "{{");
    QVERIFY(f.save(QStringLiteral("b:2"), {P::Raw, -1, -1}, nullptr, &problem));
    QVERIFY(problem.endsWith(QStringLiteral("kept as ") + mPath + QStringLiteral(".bad.1")));
    QCOMPARE(read_all(mPath + QStringLiteral(".bad")), text);
    QCOMPARE(read_all(mPath + QStringLiteral(".bad.1")), QByteArray("{{"));
    QCOMPARE(f.load(QStringLiteral("b:2")), (EncodingPrefs{P::Raw, -1, -1}));
}

QTEST_GUILESS_MAIN(TstVncSettings)
#include "tst_vnc_settings.moc"
