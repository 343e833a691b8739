// The clipboard against a real x11vnc serving an Xvfb display. x11vnc opens
// the extended clipboard that the client offers, with caps that lack notify,
// and reads no text sent that way; the client sees that and sends Latin-1 cut
// text, which x11vnc reads beside it and sends itself. On Xvfb, x11vnc trades
// its clients' text through the X cut buffer (CUT_BUFFER0), where the test
// sets and reads it.
#include "orvel_vnc/connection.h"
#include "orvel_vnc/connection_io_ports.h"
#include "orvel_vnc/rfb_extended_clipboard.h"
#include "support/core_fixture.h"
#include "support/private_network.h"
#include "support/pump.h"
#include "support/x11vnc_server.h"

#include <QtTest>

using C = orvel_vnc::Connection;

class RfbX11vncClipboard : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void x_cut_reaches_the_port_data();
    void x_cut_reaches_the_port();
    void port_reaches_the_x_cut_buffer_data();
    void port_reaches_the_x_cut_buffer();

  private:
    // The engine's clock follows real time: the server answers in real time.
    template <class P> bool pump(P pred, int ms = 8000) {
        return tuvi_test::pump_real_time(fx->engine(), pred, ms / 1000.0);
    }
    // The X cut buffer's text (Latin-1 bytes).
    QString x_cut_buffer();
    bool set_x_cut_buffer(const QString& text);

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
    QCOMPARE(c->get_protocol_version(), C::PROTOCOL_VERSION_3_8);
    // The server has seen the offer and opened the extended clipboard.
    QVERIFY(pump([&] { return c->get_extended_clipboard_open(); }));
    QVERIFY(pump([&] { return !c->get_rect_counts().empty(); }));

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

QString RfbX11vncClipboard::x_cut_buffer() {
    // As hexadecimal bytes: "CUT_BUFFER0 0x67, 0x72, ...".
    const QString out =
        server.run_x(QStringLiteral("xprop"),
                     {QStringLiteral("-root"), QStringLiteral("-notype"), QStringLiteral("-f"),
                      QStringLiteral("CUT_BUFFER0"), QStringLiteral("8x"), QStringLiteral(" $0+"),
                      QStringLiteral("CUT_BUFFER0")});
    QStringList words = out.simplified().split(QLatin1Char(' '));
    if (words.size() < 2 || words.takeFirst() != QLatin1String("CUT_BUFFER0"))
        return QStringLiteral("<none: %1>").arg(out);
    QByteArray bytes;
    for (QString w : words) {
        bool ok = false;
        bytes += char(w.remove(QLatin1Char(',')).toUInt(&ok, 16));
        if (!ok)
            return QStringLiteral("<unread: %1>").arg(out);
    }
    return QString::fromLatin1(bytes);
}

bool RfbX11vncClipboard::set_x_cut_buffer(const QString& text) {
    // The bytes go through standard input: arguments would be in the locale's encoding.
    QProcess* p = server.start_x(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("xprop -root -f CUT_BUFFER0 8s -set CUT_BUFFER0 \"$(cat)\"")});
    if (!p)
        return false;
    p->write(text.toLatin1());
    p->closeWriteChannel();
    return p->waitForFinished(5000) && p->exitCode() == 0;
}

void RfbX11vncClipboard::x_cut_reaches_the_port_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("Latin-1") << QStringLiteral("grüße café");
    QTest::newRow("lines and symbols") << QStringLiteral("Preis: 5 £ ± 1\nzweite Zeile ÿ");
}

// Text the X side cuts arrives unchanged on "clipboard/text".
void RfbX11vncClipboard::x_cut_reaches_the_port() {
    QFETCH(QString, text);
    QVERIFY(set_x_cut_buffer(text));
    QVERIFY2(pump([&] { return from_server->get_data().toString() == text; }),
             qPrintable(from_server->get_data().toString()));
}

void RfbX11vncClipboard::port_reaches_the_x_cut_buffer_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("held"); // what the X cut buffer holds then
    QTest::newRow("Latin-1") << QStringLiteral("grüße café") << QStringLiteral("grüße café");
    QTest::newRow("lines") << QStringLiteral("eins\nzwei ß") << QStringLiteral("eins\nzwei ß");
    // A character outside Latin-1 becomes one "?", the rest stays as it was.
    QTest::newRow("check mark") << QStringLiteral("grüße ✓ café") << QStringLiteral("grüße ? café");
    QTest::newRow("outside the BMP") << QStringLiteral("ä😀ö 漢字 ü") << QStringLiteral("ä?ö ?? ü");
}

// Text put on the input port reaches the X cut buffer.
void RfbX11vncClipboard::port_reaches_the_x_cut_buffer() {
    QFETCH(QString, text);
    QFETCH(QString, held);
    to_server->put_data(text);
    QString seen;
    QVERIFY2(pump([&] {
                 seen = x_cut_buffer();
                 return seen == held;
             }),
             qPrintable(seen));
    // Said once in the connection's log, not once a text.
    QCOMPARE(fx->log_texts(QStringLiteral("notice"))
                 .filter(QStringLiteral("extended clipboard announces nothing"))
                 .size(),
             1);
}

QTEST_MAIN(RfbX11vncClipboard)
#include "rfb_x11vnc_clipboard.moc"
