#pragma once

#include "zolm_core.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace quib_host {

class QuibHostApi;

// One accepted ZOLM connection: its stream and its ZOLM protocol core. The host
// runs poll() at each tick of its network timer;
// the commands of the peer reach the host through its API object.
// Named by its remote address string "tcp!ADDRESS!PORT".
class Connection : public QObject, private ZolmHandler {
    Q_OBJECT
  public:
    // Received bytes not yet processed are capped; beyond it the stream is not read.
    static constexpr qint64 MAX_PENDING = 1024 * 1024;

    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Takes over the stream (a connected socket) and names the object.
    void initialize(QuibHostApi* api, QTcpSocket* stream);

    QString get_remote_address() const { return mRemoteAddress; }
    int get_remote_port() const { return mRemotePort; }
    QString get_remote_address_string() const;
    QHostAddress remote_host_address() const { return mRemoteHost; }

    // Queued; written out at the next polls.
    void send_data(const QByteArray& bytes);
    // Receive, process (at most ZolmCore::STEPS_PER_POLL steps), send.
    void poll();
    // The peer has closed and every byte it sent has been handled (an unended
    // last line or data block that no step can take counts as handled).
    bool peer_gone() const;
    // Closes the stream (the object stays until the host removes it).
    void disconnect_stream();

    ZolmCore& core() { return mCore; }
    QTcpSocket* stream() const { return mStream; }

  private:
    void receive_data();
    void send_pending();

    // ZolmHandler
    void log(LogLevel level, const QVariant& content) override;
    void set_var(const QString& name, const QString& value) override;
    bool has_zolm_extension(const QString& command) override;
    QString call_zolm_extension(const QString& command, const Cmdline& cmdline) override;
    void update_quib_download_progress(double fraction) override;
    QString load_quib(const QByteArray& package) override;
    QString remove_quib() override;

    QuibHostApi* mQuibHostApi = nullptr;
    QTcpSocket* mStream = nullptr;
    QHostAddress mRemoteHost;
    QString mRemoteAddress;
    int mRemotePort = 0;
    ZolmCore mCore{*this};
    bool mStale = false; // the peer closed and the bytes left wait for more
};

// A TCP server whose streams are unbuffered: reading and writing them goes to
// the kernel's buffers at once, without waiting, so that one poll takes what
// has arrived and writes what the stream takes, independently of the event
// loop's socket notifications.
class UnbufferedTcpServer : public QTcpServer {
    Q_OBJECT
  public:
    using QTcpServer::QTcpServer;

  protected:
    void incomingConnection(qintptr descriptor) override;
};

// An address as the host names it: IPv4 in dotted form also when the socket
// gives it IPv4-mapped.
QHostAddress plain_address(const QHostAddress& address);

} // namespace quib_host
