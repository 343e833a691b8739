#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

class QTcpSocket;

namespace quib_serve {

struct Target {
    QHostAddress address;
    quint16 port = 0;
};

struct AccessPointOptions {
    QByteArray package;
    quint16 port = 0; // the UDP port of the access point; 0 takes a free one
    // Where heartbeats go; empty: the broadcast address of each local IPv4 network.
    QList<Target> announce_to;
    QString host_name;
    QString desc;
    QByteArray icon_base64;
    // Bytes per second at which the package is pushed; 0: as fast as the link goes.
    int rate = 0;
};

// A quib access point on the network: a heartbeat every second, answers to
// service info requests, and, for each host that sends a service request, a
// TCP connection to that host over which the package is pushed with ZOLM
// ("/load_quib SIZE" and the package). Lines given to send_line() go to every
// connected host, after the package; what hosts send comes out of received().
class AccessPoint : public QObject {
    Q_OBJECT
  public:
    static constexpr int HEARTBEAT_MS = 1000;
    static constexpr int MAX_HOSTS = 16;
    // A throttled push writes a slice this often.
    static constexpr int PUSH_TICK_MS = 100;
    // Lines waiting for the end of a push, per host; more are dropped.
    static constexpr qsizetype MAX_QUEUED = qsizetype(1) << 20;

    explicit AccessPoint(AccessPointOptions options, QObject* parent = nullptr);
    ~AccessPoint() override;

    bool start(QString* error);
    quint16 port() const { return mSocket.localPort(); }
    int host_count() const { return int(mHosts.size()); }
    // Returns the number of hosts the line goes to: at once, or right after
    // the package to a host that is still receiving it.
    int send_line(const QByteArray& line);

  signals:
    void received(const QByteArray& chunk);
    void status(const QString& text);

  private:
    struct Host {
        QTcpSocket* socket = nullptr;
        QHostAddress address;
        quint16 port = 0;
        bool connected = false;
        qsizetype pushed = -1; // package bytes written; -1 before the command line
        QByteArray queued;     // lines that wait for the end of the package
    };

    void heartbeat();
    QList<Target> heartbeat_targets();
    void read_datagrams();
    void answer_info_request(const QHostAddress& from, quint16 port);
    void open_host(const QHostAddress& address, quint16 tcp_port);
    void drop_host(QTcpSocket* socket, const QString& why);
    void push();
    Host* host_of(QTcpSocket* socket);
    static QString text(const QHostAddress& address, quint16 port);

    AccessPointOptions mOptions;
    QUdpSocket mSocket;
    QTimer mHeartbeat;
    QTimer mPush;
    QList<Host> mHosts;
    bool mWarnedNoNetwork = false;
    // Source -> time of the last service message sent to it; the two forms of
    // one request get one answer.
    QHash<QString, qint64> mInfoAnswered;
    QElapsedTimer mClock;
};

} // namespace quib_serve
