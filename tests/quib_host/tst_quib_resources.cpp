#include "quib_host/quib_runtime.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace quib_host;

namespace {

QByteArray form(const QByteArray& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><widget class="QWidget" name="main">
 <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>200</height></rect></property>
 <layout class="QVBoxLayout" name="column">)"_ba +
           body + R"(</layout></widget></ui>)"_ba;
}

QByteArray label(const QByteArray& properties = {}) {
    return R"(<item><widget class="QLabel" name="label">)"_ba + properties + "</widget></item>"_ba;
}

QByteArray string_property(const char* name, const QByteArray& text) {
    return "<property name=\""_ba + name + "\"><string>"_ba +
           QString::fromUtf8(text).toHtmlEscaped().toUtf8() + "</string></property>"_ba;
}

// Counts the opens of files in one directory (the bait a quib must not read).
class OpenWatch {
  public:
    explicit OpenWatch(const QString& dir) {
        mFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (mFd >= 0)
            inotify_add_watch(mFd, QFile::encodeName(dir).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (mFd >= 0)
            close(mFd);
    }
    bool ok() const { return mFd >= 0; }
    int opens() {
        char buf[4096];
        ssize_t n;
        while ((n = read(mFd, buf, sizeof buf)) > 0)
            for (ssize_t i = 0; i < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
                if (e->len > 0)
                    ++mOpens;
                i += ssize_t(sizeof(inotify_event) + e->len);
            }
        return mOpens;
    }

  private:
    int mFd = -1;
    int mOpens = 0;
};

} // namespace

// Whatever a form or its script writes, the files that Qt loads for it
// (rich-text images and style sheets, style-sheet images, tooltips) are
// package files: a file outside is never opened, and the log says why.
class TstQuibResources : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void outside_files_are_never_opened_data();
    void outside_files_are_never_opened();
    void package_files_load();

  private:
    std::unique_ptr<QuibRuntime> make(const QByteArray& ui, const QByteArray& js);
    // Lays out, shows and asks for the tooltips of every widget of the form.
    void exercise(QWidget* root);
    QStringList errors;
    QString error;
    std::unique_ptr<QTemporaryDir> package;
    std::unique_ptr<QTemporaryDir> bait;
};

void TstQuibResources::init() {
    errors.clear();
    error.clear();
    package = std::make_unique<QTemporaryDir>();
    bait = std::make_unique<QTemporaryDir>();
    QImage red(40, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(bait->filePath(u"red.png"_s)));
    QVERIFY(red.save(package->filePath(u"in.png"_s)));
}

std::unique_ptr<QuibRuntime> TstQuibResources::make(const QByteArray& ui, const QByteArray& js) {
    const QByteArray at = QFile::encodeName(bait->path());
    QFile f(package->filePath(u"quib.ui"_s));
    if (!f.open(QIODevice::WriteOnly))
        return nullptr;
    f.write(QByteArray(ui).replace("BAIT", at));
    f.close();
    if (!js.isEmpty()) {
        QFile s(package->filePath(u"quib.js"_s));
        if (!s.open(QIODevice::WriteOnly))
            return nullptr;
        s.write(
            QByteArray(js).replace("BAIT", at).replace("PKG", QFile::encodeName(package->path())));
    }
    return QuibRuntime::create(
        package->path(), nullptr,
        [this](LogLevel level, const QString& text) {
            if (level == LogLevel::Error)
                errors << text;
        },
        &error);
}

void TstQuibResources::exercise(QWidget* root) {
    root->setParent(nullptr);
    root->show();
    QVERIFY(QTest::qWaitForWindowExposed(root));
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        (void)w->sizeHint();
        w->repaint();
        if (!w->toolTip().isEmpty()) {
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(w, &help);
        }
        if (!w->whatsThis().isEmpty()) {
            QHelpEvent help(QEvent::WhatsThis, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(w, &help);
        }
    }
    QApplication::processEvents();
    for (QWidget* popup : QApplication::topLevelWidgets())
        if (popup->isVisible())
            popup->repaint();
}

void TstQuibResources::outside_files_are_never_opened_data() {
    QTest::addColumn<QByteArray>("ui");
    QTest::addColumn<QByteArray>("js");
    QTest::addColumn<QString>("logged"); // empty: nothing to say, as nothing is loaded
    const QByteArray img = R"(<img src="BAIT/red.png">)"_ba;
    const QString rich = u"rich text resource refused, outside the package"_s;
    const QString sheet = u"not set: style sheet image outside the package"_s;
    QTest::newRow("form label text") << form(label(string_property("text", img))) << ""_ba << rich;
    QTest::newRow("form label text, file URL")
        << form(label(string_property("text", R"(<img src="file://BAIT/red.png">)"_ba))) << ""_ba
        << rich;
    QTest::newRow("form label text, /dev/zero")
        << form(label(string_property("text", R"(<b>x</b><img src="/dev/zero">)"_ba))) << ""_ba
        << u"rich text resource refused, outside the package: /dev/zero"_s;
    QTest::newRow("script label text")
        << form(label()) << R"(label.text = '<img src="BAIT/red.png">';)"_ba << rich;
    QTest::newRow("script label setText")
        << form(label()) << R"(label.setText('<p><img src="BAIT/red.png"></p>');)"_ba << rich;
    QTest::newRow("script label text after a text format change")
        << form(label(R"(<property name="textFormat"><enum>Qt::PlainText</enum></property>)"_ba))
        << R"(label.text = '<img src="BAIT/red.png">'; label.textFormat = 1;)"_ba << rich;
    QTest::newRow("form tooltip") << form(label(string_property("toolTip", img))) << ""_ba << rich;
    QTest::newRow("script tooltip")
        << form(label()) << R"(main.toolTip = '<img src="BAIT/red.png">';)"_ba << rich;
    QTest::newRow("script what's this")
        << form(label()) << R"(label.whatsThis = '<img src="BAIT/red.png">';)"_ba << rich;
    QTest::newRow("form style sheet")
        << form(label(
               string_property("styleSheet", "QLabel { background-image: url(BAIT/red.png); }")))
        << ""_ba << sheet;
    QTest::newRow("script style sheet property")
        << form(label())
        << R"(main.styleSheet = 'QWidget { border-image: url("BAIT/red.png") }';)"_ba << sheet;
    QTest::newRow("script style sheet slot")
        << form(label()) << R"(label.setStyleSheet("QLabel { image: url('BAIT/red.png') }");)"_ba
        << sheet;
    QTest::newRow("style sheet setting a pixmap")
        << form(label())
        << R"(label.styleSheet = 'QLabel { qproperty-pixmap: url(BAIT/red.png) }';)"_ba << sheet;
    QTest::newRow("style sheet setting rich text")
        << form(label())
        << R"(main.styleSheet = 'QLabel { qproperty-text: "<img src=BAIT/red.png>" }';)"_ba << rich;
    QTest::newRow("style sheet escapes")
        << form(label()) << R"(label.styleSheet = 'QLabel { image: url(\\2f tmp/x.png) }';)"_ba
        << u"not set: style sheet escapes are not allowed"_s;
    // Paths given where Qt takes an image or icon value: never converted into one.
    QTest::newRow("script pixmap from a path")
        << form(label()) << R"(label.pixmap = 'BAIT/red.png';)"_ba << QString();
    QTest::newRow("script icon from a path")
        << form(R"(<item><widget class="QPushButton" name="button"/></item>)"_ba)
        << R"(button.icon = 'BAIT/red.png'; main.windowIcon = 'BAIT/red.png';)"_ba << QString();
    QTest::newRow("script font from a path")
        << form(label()) << R"(label.font = 'BAIT/red.png';)"_ba << QString();
    QTest::newRow("style sheet, relative url (the working directory)")
        << form(label()) << R"(label.styleSheet = 'QLabel { image: url(in.png) }';)"_ba
        << u"not set: style sheet image outside the package: in.png"_s;
}

void TstQuibResources::outside_files_are_never_opened() {
    QFETCH(QByteArray, ui);
    QFETCH(QByteArray, js);
    QFETCH(QString, logged);
    OpenWatch watch(bait->path());
    QVERIFY(watch.ok());
    auto rt = make(ui, js);
    QVERIFY2(rt, qPrintable(error + u" "_s + errors.join(u'\n')));
    const std::unique_ptr<QWidget> root(rt->root());
    exercise(root.get());
    QCOMPARE(watch.opens(), 0);
    QVERIFY2(errors.join(u'\n').contains(logged), qPrintable(errors.join(u'\n')));
    QVERIFY(!rt->inert());
}

void TstQuibResources::package_files_load() {
    // Images of the package itself still show, by relative or absolute path.
    auto rt = make(form(label(string_property("text", R"(<img src="in.png">)"_ba)) +
                        R"(<item><widget class="QLabel" name="second"/></item>)"_ba),
                   R"(second.text = '<img src="PKG/in.png">';
second.styleSheet = 'QLabel { border-image: url(PKG/in.png) }';)"_ba);
    QVERIFY2(rt, qPrintable(error));
    const std::unique_ptr<QWidget> root(rt->root());
    exercise(root.get());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    auto* first = rt->root()->findChild<QLabel*>(u"label"_s);
    auto* second = rt->root()->findChild<QLabel*>(u"second"_s);
    QVERIFY(first && second);
    QVERIFY(first->sizeHint().width() >= 40);
    QVERIFY(second->sizeHint().width() >= 40);
    QVERIFY(second->styleSheet().contains(u"in.png"_s));
}

QTEST_MAIN(TstQuibResources)
#include "tst_quib_resources.moc"
