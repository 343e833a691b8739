#include "host_clipboard_io_ports/clipboard_module.h"
#include "host_clipboard_io_ports/host_clipboard_io_ports.h"
#include "platform/end.h"
#include "platform/meta.h"
#include "support/core_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace tuvi_test;
using host_clipboard_io_ports::HostClipboardIoPorts;

namespace {

// A clipboard that counts how often the module asks for its text.
class FakeClipboard : public host_clipboard_io_ports::ClipboardBackend {
  public:
    explicit FakeClipboard(int* reads, QString* text) : mReads(reads), mText(text) {}
    QString text() override {
        ++*mReads;
        return *mText;
    }
    void set_text(const QString& text) override { *mText = text; }

  private:
    int* mReads;
    QString* mText;
};

const QString PATH = QStringLiteral("localhost/linux/clipboard/text");

struct World {
    explicit World(bool fake = true) {
        module = qobject_cast<HostClipboardIoPorts*>(
            fx.core()->spawn_module(QStringLiteral("host_clipboard_io_ports")));
        if (fake && module)
            module->set_backend(std::make_unique<FakeClipboard>(&reads, &text));
        fx.clear_log();
    }
    data_router::InputPort* in() const {
        return qobject_cast<data_router::InputPort*>(fx.router()->get_input_port(PATH));
    }
    data_router::OutputPort* out() const {
        return qobject_cast<data_router::OutputPort*>(fx.router()->get_output_port(PATH));
    }
    // An input port of some consumer, connected to the clipboard's output.
    data_router::InputPort*
    connect_consumer(const QString& path = QStringLiteral("consumer/text")) {
        auto* c = fx.router()->add_input_port(path);
        fx.router()->add_connection(QVariant(PATH), QVariant(path));
        return c;
    }
    // One frame: the fixed steps that fall due in it run.
    void step() { fx.engine().step_frame(); }

    CoreFixture fx{source_path(QStringLiteral("resources"))};
    HostClipboardIoPorts* module = nullptr;
    int reads = 0;
    QString text;
};

} // namespace

class TstHostClipboard : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void publishes_both_ports();
    void input_places_text_data();
    void input_places_text();
    void unconnected_output_is_read_only_when_asked();
    void connection_starts_and_stops_polling();
    void megabytes_of_text_go_whole_and_unlogged();
    void system_clipboard_round_trip();
    void xclip_is_the_other_application();
};

void TstHostClipboard::initTestCase() {
    host_clipboard_io_ports::register_scenes();
}

void TstHostClipboard::publishes_both_ports() {
    QCOMPARE(HostClipboardIoPorts::port_prefix(), QStringLiteral("localhost/linux/clipboard"));
    World w;
    QVERIFY(w.module);
    for (QObject* port : {static_cast<QObject*>(w.in()), static_cast<QObject*>(w.out())}) {
        QVERIFY(port);
        QCOMPARE(platform::get_meta(port, QStringLiteral("data_type")).toString(),
                 QStringLiteral("string"));
        QCOMPARE(platform::get_meta(port, QStringLiteral("port_id")),
                 QVariant(HostClipboardIoPorts::TEXT));
        QVERIFY(!platform::get_meta(port, QStringLiteral("icon32")).value<QImage>().isNull());
    }
    QVERIFY(w.out()->get_data().isNull());
    QCOMPARE(w.reads, 0);
    platform::end(w.module);
    QVERIFY(!w.fx.router()->get_input_port(PATH));
    QVERIFY(!w.fx.router()->get_output_port(PATH));
}

void TstHostClipboard::input_places_text_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null empties") << QVariant() << QString();
    QTest::newRow("text") << QVariant(QStringLiteral("h\u00e9llo\nworld"))
                          << QStringLiteral("h\u00e9llo\nworld");
    QTest::newRow("integer") << QVariant(5) << QStringLiteral("5");
    QTest::newRow("fraction") << QVariant(0.5) << QStringLiteral("0.5");
    QTest::newRow("true") << QVariant(true) << QStringLiteral("true");
}

void TstHostClipboard::input_places_text() {
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    World w;
    w.text = QStringLiteral("old");
    auto* consumer = w.connect_consumer();
    w.in()->put_data(value);
    QCOMPARE(w.text, expected);
    // Connected: the output port has it at once.
    QCOMPARE(w.out()->get_data(), QVariant(expected));
    QCOMPARE(consumer->get_data(), QVariant(expected));
}

void TstHostClipboard::unconnected_output_is_read_only_when_asked() {
    World w;
    w.in()->put_data(QStringLiteral("typed"));
    QCOMPARE(w.text, QStringLiteral("typed"));
    QVERIFY(w.out()->get_data().isNull());
    for (int i = 0; i < 120; ++i)
        w.step();
    QCOMPARE(w.reads, 0);
    QVERIFY(!w.module->polling());
    // A reader gets the clipboard's current text.
    w.text = QStringLiteral("copied elsewhere");
    QCOMPARE(w.out()->access_data(), QVariant(QStringLiteral("copied elsewhere")));
    QCOMPARE(w.reads, 1);
}

void TstHostClipboard::connection_starts_and_stops_polling() {
    World w;
    w.text = QStringLiteral("first");
    auto* consumer = w.connect_consumer();
    QVERIFY(w.module->polling());
    QSignalSpy changes(consumer, &data_router::InputPort::data_changed);
    w.step();
    QCOMPARE(consumer->get_data(), QVariant(QStringLiteral("first")));
    QCOMPARE(changes.size(), 1);
    // Unchanged text is not put again.
    w.step();
    w.step();
    QCOMPARE(changes.size(), 1);
    // Copied in another application: there within one step.
    w.text = QStringLiteral("second");
    w.step();
    QCOMPARE(consumer->get_data(), QVariant(QStringLiteral("second")));
    QCOMPARE(changes.size(), 2);

    // A second connection keeps polling; removing the last stops it.
    auto* other = w.connect_consumer(QStringLiteral("other/text"));
    w.fx.router()->remove_connection(QVariant(PATH), QVariant(QStringLiteral("consumer/text")));
    QVERIFY(w.module->polling());
    w.fx.router()->remove_connection(QVariant(PATH), QVariant(QStringLiteral("other/text")));
    QVERIFY(!w.module->polling());
    const int reads = w.reads;
    w.text = QStringLiteral("third");
    for (int i = 0; i < 60; ++i)
        w.step();
    QCOMPARE(w.reads, reads);
    QCOMPARE(other->get_data(), QVariant(QStringLiteral("second")));
    // Removing the consumer's port removes its connection and stops polling too.
    auto* again = w.connect_consumer(QStringLiteral("again/text"));
    QVERIFY(w.module->polling());
    w.fx.router()->remove_port(again);
    QVERIFY(!w.module->polling());
}

void TstHostClipboard::megabytes_of_text_go_whole_and_unlogged() {
    World w;
    auto* consumer = w.connect_consumer();
    w.text = QString(4 * 1024 * 1024, QLatin1Char('x')) + QStringLiteral("end");
    w.step();
    QCOMPARE(consumer->get_data().toString().size(), w.text.size());
    QVERIFY(consumer->get_data().toString().endsWith(QLatin1String("end")));
    w.in()->put_data(w.text + QStringLiteral("!"));
    QVERIFY(w.text.endsWith(QLatin1String("end!")));
    QVERIFY(w.fx.log().isEmpty());
}

void TstHostClipboard::system_clipboard_round_trip() {
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("the in-process clipboard of the offscreen platform");
    World w(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("from the system"));
    QCOMPARE(w.out()->access_data(), QVariant(QStringLiteral("from the system")));
    w.in()->put_data(QStringLiteral("from a port"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("from a port"));
}

// Under an X server: text copied by xclip shows up on the connected port within
// one step, and text put on the input port is what xclip pastes.
void TstHostClipboard::xclip_is_the_other_application() {
    const bool required = qEnvironmentVariableIntValue("TUVI_TEST_REQUIRE_XCLIP") == 1;
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        if (required)
            QFAIL("needs the xcb platform and xclip");
        QSKIP("needs an X server and xclip (the tst_host_clipboard_xclip test)");
    }
    World w(false);
    auto* consumer = w.connect_consumer();
    QProcess copy;
    copy.start(QStringLiteral("xclip"),
               {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    QVERIFY(copy.waitForStarted());
    copy.write("copied by xclip");
    copy.closeWriteChannel();
    QTRY_COMPARE_WITH_TIMEOUT(copy.state(), QProcess::NotRunning, 10000);
    // xclip serves the selection from a child of its own now.
    QTRY_VERIFY_WITH_TIMEOUT(
        QGuiApplication::clipboard()->text() == QLatin1String("copied by xclip"), 10000);
    w.step();
    QCOMPARE(consumer->get_data(), QVariant(QStringLiteral("copied by xclip")));

    w.in()->put_data(QStringLiteral("placed by tuvi"));
    QProcess paste;
    paste.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    QVERIFY(paste.waitForStarted());
    // Our event loop answers xclip's request.
    QTRY_COMPARE_WITH_TIMEOUT(paste.state(), QProcess::NotRunning, 10000);
    QCOMPARE(paste.readAllStandardOutput(), QByteArray("placed by tuvi"));
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    TstHostClipboard tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_host_clipboard.moc"
