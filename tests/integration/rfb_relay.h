#pragma once

// A relay on loopback between one RFB client and a server that records the
// types of the client's messages after the handshake (security type None).
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace tuvi_test {

class RfbRelay : public QObject {
  public:
    // Handshake bytes of a 3.8 client without authentication: version,
    // security type, ClientInit.
    static constexpr int HANDSHAKE = 12 + 1 + 1;

    bool start(int server_port) {
        mServerPort = server_port;
        connect(&mListen, &QTcpServer::newConnection, this, [this] {
            mClient = mListen.nextPendingConnection();
            mServer = new QTcpSocket(this);
            connect(mServer, &QTcpSocket::readyRead, this,
                    [this] { mClient->write(mServer->readAll()); });
            connect(mClient, &QTcpSocket::readyRead, this, [this] {
                const QByteArray bytes = mClient->readAll();
                mPending += bytes;
                parse();
                mServer->write(bytes);
            });
            mServer->connectToHost(QHostAddress::LocalHost, quint16(mServerPort));
        });
        return mListen.listen(QHostAddress::LocalHost, 0);
    }
    int port() const { return mListen.serverPort(); }
    // The client's message types so far; -1 marks bytes that name no message.
    const QList<int>& types() const { return mTypes; }
    void clear() { mTypes.clear(); }

  private:
    void parse() {
        for (;;) {
            if (mSkip > 0) {
                const qsizetype n = std::min<qsizetype>(mSkip, mPending.size());
                mPending.remove(0, n);
                mSkip -= n;
                if (mSkip > 0)
                    return;
            }
            if (mPending.isEmpty() || mBroken)
                return;
            const auto* d = reinterpret_cast<const uchar*>(mPending.constData());
            const int type = d[0];
            qint64 size = 0;
            switch (type) {
            case 0:
                size = 20;
                break;
            case 3:
                size = 10;
                break;
            case 4:
                size = 8;
                break;
            case 5:
                size = 6;
                break;
            case 2:
                if (mPending.size() < 4)
                    return;
                size = 4 + 4 * qint64(qFromBigEndian<quint16>(d + 2));
                break;
            case 6:
                if (mPending.size() < 8)
                    return;
                size = 8 + std::abs(qint64(qFromBigEndian<qint32>(d + 4)));
                break;
            default:
                mTypes << -1;
                mBroken = true;
                return;
            }
            mTypes << type;
            mSkip = size;
        }
    }

    QTcpServer mListen;
    QPointer<QTcpSocket> mClient, mServer;
    int mServerPort = 0;
    QByteArray mPending;
    qint64 mSkip = HANDSHAKE;
    bool mBroken = false;
    QList<int> mTypes;
};

} // namespace tuvi_test
