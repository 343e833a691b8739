// The clipboard against a real x11vnc serving an Xvfb display, as a server
// without the extended clipboard: text goes both ways as Latin-1 cut text.
// x11vnc opens the extended clipboard when a client offers it and has no
// option against that, so a relay takes the offer out of SetEncodings. On
// Xvfb, x11vnc trades its clients' text through the X cut buffer
// (CUT_BUFFER0), where the test sets and reads it.
#include "orvel_vnc/connection.h"
#include "orvel_vnc/connection_io_ports.h"
#include "orvel_vnc/rfb_extended_clipboard.h"
#include "support/core_fixture.h"
#include "support/private_network.h"
#include "support/pump.h"
#include "support/x11vnc_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

using C = orvel_vnc::Connection;

namespace {
// Relays one RFB 3.8 connection without security from a loopback port to a
// server, taking the extended clipboard's pseudo-encoding out of the client's
// SetEncodings; everything else passes unchanged.
class OfferFilter : public QObject {
  public:
    explicit OfferFilter(int server_port) : mServerPort(server_port) {
        mListener.listen(QHostAddress::LocalHost, 0);
        connect(&mListener, &QTcpServer::newConnection, this, &OfferFilter::accept);
    }
    int port() const { return mListener.serverPort(); }
    int offers_removed() const { return mRemoved; }
    // False once the client sent a message the relay does not know.
    bool understood() const { return mUnderstood; }

  private:
    void accept() {
        mClient = mListener.nextPendingConnection();
        mServer = new QTcpSocket(this);
        mServer->connectToHost(QHostAddress::LocalHost, quint16(mServerPort));
        if (!mServer->waitForConnected(3000)) {
            mClient->close();
            return;
        }
        connect(mServer, &QTcpSocket::readyRead, this,
                [this] { mClient->write(mServer->readAll()); });
        connect(mClient, &QTcpSocket::readyRead, this, [this] {
            mPending += mClient->readAll();
            forward();
        });
        connect(mServer, &QTcpSocket::disconnected, mClient, &QTcpSocket::disconnectFromHost);
        connect(mClient, &QTcpSocket::disconnected, mServer, &QTcpSocket::disconnectFromHost);
    }
    // The size of the message at the front of mPending; 0 while incomplete,
    // -1 when unknown.
    qsizetype message_size() const {
        const auto* d = reinterpret_cast<const uchar*>(mPending.constData());
        const qsizetype n = mPending.size();
        if (n < 1)
            return 0;
        auto need = [n](qsizetype size) { return n >= size ? size : 0; };
        switch (d[0]) {
        case 0: // SetPixelFormat
            return need(20);
        case 2: // SetEncodings
            return n < 4 ? 0 : need(4 + 4 * qsizetype(qFromBigEndian<quint16>(d + 2)));
        case 3: // FramebufferUpdateRequest
            return need(10);
        case 4: // KeyEvent
            return need(8);
        case 5: // PointerEvent
            return need(6);
        case 6: // ClientCutText
            return n < 8 ? 0 : need(8 + qsizetype(qFromBigEndian<quint32>(d + 4)));
        default:
            return -1;
        }
    }
    void forward() {
        if (mHandshake > 0) {
            const qsizetype k = std::min<qsizetype>(mHandshake, mPending.size());
            mServer->write(mPending.left(k));
            mPending.remove(0, k);
            mHandshake -= k;
        }
        while (mUnderstood && mHandshake == 0 && !mPending.isEmpty()) {
            const qsizetype size = message_size();
            if (size == 0)
                return;
            if (size < 0) {
                mUnderstood = false;
                break;
            }
            QByteArray m = mPending.left(size);
            mPending.remove(0, size);
            if (m.at(0) == 2)
                m = without_offer(m);
            mServer->write(m);
        }
        if (!mUnderstood) {
            mServer->write(mPending);
            mPending.clear();
        }
    }
    QByteArray without_offer(const QByteArray& m) {
        QByteArray out = m.left(4);
        quint16 count = 0;
        for (qsizetype at = 4; at < m.size(); at += 4) {
            const auto e = qFromBigEndian<qint32>(m.constData() + at);
            if (e == orvel_vnc::ExtendedClipboard::PSEUDO_ENCODING) {
                ++mRemoved;
                continue;
            }
            out += m.mid(at, 4);
            ++count;
        }
        qToBigEndian(count, out.data() + 2);
        return out;
    }

    QTcpServer mListener;
    QTcpSocket* mClient = nullptr;
    QTcpSocket* mServer = nullptr;
    QByteArray mPending;
    // ProtocolVersion, the security type chosen and ClientInit.
    qsizetype mHandshake = 12 + 1 + 1;
    int mServerPort;
    int mRemoved = 0;
    bool mUnderstood = true;
};
} // namespace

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
    std::unique_ptr<OfferFilter> filter;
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
    filter = std::make_unique<OfferFilter>(server.port());
    c = new C(fx->root());
    io = new orvel_vnc::ConnectionIoPorts(fx->root());
    io->initialize(c);
    QVERIFY(c->connect_to_server(QStringLiteral("127.0.0.1"), filter->port()));
    QVERIFY2(pump([&] {
                 return c->get_connection_state() >= C::CS_RECEIVE_SERVER_MESSAGES ||
                        c->get_connection_state() == C::CS_ERROR;
             }) &&
                 c->get_connection_state() != C::CS_ERROR,
             qPrintable(c->get_error()));
    QCOMPARE(c->get_protocol_version(), C::PROTOCOL_VERSION_3_8);
    // The server's first update has come: it has seen the encodings, without
    // the extended clipboard, and so has not opened it.
    QVERIFY(pump([&] { return !c->get_rect_counts().empty(); }));
    QCOMPARE(filter->offers_removed(), 1);
    QVERIFY(filter->understood());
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
    filter.reset();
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
    QVERIFY(!c->get_extended_clipboard_open());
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
}

QTEST_MAIN(RfbX11vncClipboard)
#include "rfb_x11vnc_clipboard.moc"
