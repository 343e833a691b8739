// The clipboard against a real x11vnc serving an Xvfb display, a server that
// does not open the extended clipboard: text goes both ways as Latin-1 cut text.
#include "orvel_vnc/connection.h"
#include "orvel_vnc/connection_io_ports.h"
#include "support/core_fixture.h"
#include "support/private_network.h"
#include "support/x11vnc_server.h"

#include <QtTest>

using C = orvel_vnc::Connection;

class RfbX11vncClipboard : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void x_clipboard_reaches_the_port_data();
    void x_clipboard_reaches_the_port();
    void port_reaches_the_x_clipboard_data();
    void port_reaches_the_x_clipboard();

  private:
    // The engine's clock follows real time: the server answers in real time.
    template <class P> bool pump(P pred, int ms = 8000) {
        QElapsedTimer t;
        t.start();
        qint64 last = 0;
        while (!pred() && t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = t.nsecsElapsed();
            fx->engine().advance(double(now - last) / 1e9);
            last = now;
        }
        return pred();
    }
    // What the X clipboard holds, as the STRING (Latin-1) target.
    QString x_clipboard();

    std::unique_ptr<tuvi_test::CoreFixture> fx;
    tuvi_test::X11vncServer server;
    C* c = nullptr;
    orvel_vnc::ConnectionIoPorts* io = nullptr;
    data_router::InputPort* from_server = nullptr;
    data_router::OutputPort* to_server = nullptr;
};

void RfbX11vncClipboard::initTestCase() {
    if (!tuvi_test::in_private_namespace())
        QSKIP("needs a private network namespace (tools/test, netns-run)");
    fx = std::make_unique<tuvi_test::CoreFixture>();
    QVERIFY(server.start({}));
    c = new C(fx->root());
    io = new orvel_vnc::ConnectionIoPorts(fx->root());
    io->initialize(c);
    QVERIFY(c->connect_to_server(QStringLiteral("127.0.0.1"), server.port()));
    QVERIFY2(pump([&] {
                 return c->get_connection_state() >= C::CS_RECEIVE_SERVER_MESSAGES ||
                        c->get_connection_state() == C::CS_ERROR;
             }) &&
                 c->get_connection_state() != C::CS_ERROR,
             qPrintable(c->get_error()));
    // The server's first update has come: it has seen the encodings offered,
    // the extended clipboard among them, and has not opened it.
    QVERIFY(pump([&] { return !c->get_rect_counts().empty(); }));
    QVERIFY(!c->get_extended_clipboard_open());

    auto* out = io->get_output_port(QStringLiteral("clipboard/text"));
    auto* in = io->get_input_port(QStringLiteral("clipboard/text"));
    QVERIFY(out && in);
    from_server = fx->router()->add_input_port(QStringLiteral("test/from_server"));
    to_server = fx->router()->add_output_port(QStringLiteral("test/to_server"));
    QVERIFY(fx->router()->add_connection(out, from_server));
    QVERIFY(fx->router()->add_connection(to_server, in));
}

void RfbX11vncClipboard::cleanupTestCase() {
    delete io;
    delete c;
    server.stop();
    fx.reset();
}

QString RfbX11vncClipboard::x_clipboard() {
    QProcess* out =
        server.start_x(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                 QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                 QStringLiteral("STRING")});
    if (!out || !out->waitForFinished(5000))
        return QStringLiteral("<no answer>");
    return QString::fromLatin1(out->readAllStandardOutput());
}

void RfbX11vncClipboard::x_clipboard_reaches_the_port_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("Latin-1") << QStringLiteral("grüße café");
    QTest::newRow("lines and symbols") << QStringLiteral("Preis: 5 £ ± 1\nzweite Zeile ÿ");
}

// Text set on the X clipboard arrives unchanged on "clipboard/text".
void RfbX11vncClipboard::x_clipboard_reaches_the_port() {
    QFETCH(QString, text);
    QProcess* xclip = server.start_x(QStringLiteral("xclip"),
                                     {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                      QStringLiteral("clipboard"), QStringLiteral("-t"),
                                      QStringLiteral("STRING")});
    QVERIFY(xclip);
    xclip->write(text.toLatin1());
    xclip->closeWriteChannel();
    QVERIFY2(pump([&] { return from_server->get_data().toString() == text; }),
             qPrintable(from_server->get_data().toString()));
    QVERIFY(!c->get_extended_clipboard_open());
}

void RfbX11vncClipboard::port_reaches_the_x_clipboard_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("held"); // what the X clipboard holds then
    QTest::newRow("Latin-1") << QStringLiteral("grüße café") << QStringLiteral("grüße café");
    QTest::newRow("lines") << QStringLiteral("eins\nzwei ß") << QStringLiteral("eins\nzwei ß");
    // A character outside Latin-1 becomes one "?", the rest stays as it was.
    QTest::newRow("check mark") << QStringLiteral("grüße ✓ café") << QStringLiteral("grüße ? café");
    QTest::newRow("outside the BMP") << QStringLiteral("ä😀ö 漢字 ü") << QStringLiteral("ä?ö ?? ü");
}

// Text put on the input port reaches the X clipboard.
void RfbX11vncClipboard::port_reaches_the_x_clipboard() {
    QFETCH(QString, text);
    QFETCH(QString, held);
    to_server->put_data(text);
    QString seen;
    QVERIFY2(pump([&] {
                 seen = x_clipboard();
                 return seen == held;
             }),
             qPrintable(seen));
}

QTEST_MAIN(RfbX11vncClipboard)
#include "rfb_x11vnc_clipboard.moc"
