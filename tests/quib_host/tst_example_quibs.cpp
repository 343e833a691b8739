// The example quibs of examples/quibs in the sandbox runtime, against an API
// object that records what they ask of their host.
#include "quib_host/quib_runtime.h"

#include <QCheckBox>
#include <QDial>
#include <QJSEngine>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quib_host;

namespace {

class RecordingApi : public QObject {
    Q_OBJECT
  public:
    QuibRuntime* runtime = nullptr;
    QList<QStringList> sent; // text, address
    QList<QRect> regions;
    QHash<QString, QString> vars;
    struct Factory {
        QString name;
        QJSValue object;
        QString method;
    };
    QHash<QString, Factory> factories;
    QStringList errors;

    Q_INVOKABLE QString send(const QString& bytes, const QString& address, QObject*) {
        sent << QStringList{bytes, address};
        return QString();
    }
    Q_INVOKABLE QString get_var(const QString& name) { return vars.value(name.toUpper()); }
    Q_INVOKABLE QString show_region(const QRect& rect, bool) {
        regions << rect;
        return QString();
    }
    Q_INVOKABLE bool add_widget_factory(const QString& id, const QString& name,
                                        const QJSValue& object, const QString& method) {
        factories.insert(id, {name, object, method});
        return true;
    }
    Q_INVOKABLE QObject* add_quib(const QString& file, const QString& name) {
        return runtime->instance_form(file, name);
    }
    Q_INVOKABLE QString log_error(QObject*, const QVariant& content) {
        errors << content.toString();
        return QString();
    }
    void set_var(const QString& name, const QString& value) {
        vars.insert(name.toUpper(), value);
        emit var_changed2(name.toUpper(), value);
    }
  signals:
    void var_changed2(const QString& name, const QString& value);
};

QString example(const QString& name) {
    return qEnvironmentVariable("TUVI_TEST_SOURCE_DIR") + u"/examples/quibs/"_s + name;
}

} // namespace

class TstExampleQuibs : public QObject {
    Q_OBJECT
  private slots:
    void media_remote();
    void knob_factory();

  private:
    std::unique_ptr<QuibRuntime> start(const QString& name, RecordingApi& api, QStringList& log) {
        QString error;
        auto rt = QuibRuntime::create(
            example(name), &api,
            [&log](LogLevel level, const QString& text) {
                if (level == LogLevel::Error)
                    log << text;
            },
            &error);
        api.runtime = rt.get();
        if (!rt)
            log << error;
        return rt;
    }
};

void TstExampleQuibs::media_remote() {
    RecordingApi api;
    api.vars.insert(u"MODE"_s, u"party"_s);
    QStringList log;
    auto rt = start(u"media_remote"_s, api, log);
    QVERIFY2(rt && log.isEmpty(), qPrintable(log.join(u'\n')));
    QWidget* root = rt->root();
    QCOMPARE(api.regions, QList<QRect>{QRect(0, 0, 460, 380)});
    auto* mode = root->findChild<QLabel*>(u"mode"_s);
    QCOMPARE(mode->text(), u"Mode: party"_s);
    api.set_var(u"mode"_s, u"full"_s);
    QCOMPARE(mode->text(), u"Mode: full"_s);

    root->findChild<QPushButton*>(u"play"_s)->click();
    root->findChild<QPushButton*>(u"next"_s)->click();
    auto* volume = root->findChild<QDial*>(u"volume"_s);
    volume->setValue(42);
    QCOMPARE(root->findChild<QLabel*>(u"volume_label"_s)->text(), u"Volume 42"_s);
    emit volume->sliderReleased();
    root->findChild<QCheckBox*>(u"mute"_s)->click();
    const QString ap = u"$0"_s;
    QCOMPARE(api.sent,
             (QList<QStringList>{
                 {u"play"_s, ap}, {u"next"_s, ap}, {u"volume 42"_s, ap}, {u"mute on"_s, ap}}));
    QVERIFY(api.errors.isEmpty());
    QVERIFY(log.isEmpty());
}

void TstExampleQuibs::knob_factory() {
    RecordingApi api;
    QStringList log;
    auto rt = start(u"knob_factory"_s, api, log);
    QVERIFY2(rt && log.isEmpty(), qPrintable(log.join(u'\n')));
    QCOMPARE(api.factories.keys(), QStringList{u"quib.knob"_s});
    const RecordingApi::Factory factory = api.factories.value(u"quib.knob"_s);
    QCOMPARE(factory.name, u"Quib Knob"_s);
    // A panel calls the factory twice: two knobs, each its own widget.
    QWidget panel;
    QList<QWidget*> knobs;
    for (int i = 0; i < 2; ++i) {
        auto* knob =
            qobject_cast<QWidget*>(rt->call_method(factory.object, factory.method).toQObject());
        QVERIFY(knob);
        knob->setParent(&panel);
        knobs << knob;
    }
    QCOMPARE(knobs[0]->objectName(), u"knob1"_s);
    QCOMPARE(knobs[1]->objectName(), u"knob2"_s);
    QVERIFY(knobs[0]->findChild<QWidget*>(u"knob_frame"_s));
    QCOMPARE(rt->root()->findChild<QLabel*>(u"made_count"_s)->text(), u"Knobs made: 2"_s);
    auto* dial = knobs[1]->findChild<QDial*>(u"dial"_s);
    dial->setValue(64);
    emit dial->sliderReleased();
    QCOMPARE(knobs[1]->findChild<QLabel*>(u"value"_s)->text(), u"64"_s);
    QCOMPARE(knobs[0]->findChild<QLabel*>(u"value"_s)->text(), u"0"_s);
    QCOMPARE(api.sent, (QList<QStringList>{{u"knob2 64"_s, u"$0"_s}}));
    QVERIFY(log.isEmpty());
}

QTEST_MAIN(TstExampleQuibs)
#include "tst_example_quibs.moc"
