#pragma once

#include "line_splitter.h"
#include "rlib/net_failure.h"

#include <QObject>
#include <QString>

class QTcpSocket;

namespace platform {
class Timer;
}

namespace vjoyctrl {

// The TCP control connection from the server. Nothing is ever written on it: a
// repeating timer "io_timer" polls the stream and splits what arrived into lines.
class Connection : public QObject {
    Q_OBJECT
  public:
    static constexpr double IO_INTERVAL = 0.05;
    // Stream status numbers as the log shows them.
    enum Status { STATUS_NONE = 0, STATUS_CONNECTING = 1, STATUS_CONNECTED = 2, STATUS_ERROR = 3 };
    // Received bytes not yet split are capped; beyond it the stream is not read
    // (the server is held back by TCP) until lines have been handled.
    static constexpr qsizetype MAX_PENDING = 256 * 1024;
    // Seconds the server has, from the connect, to send its first line; then the
    // connection is given up ("answer_timer").
    static constexpr double ANSWER_LIMIT = 30.0;
    // What the server is called in messages.
    static QString server_kind() { return QStringLiteral("vJoy server"); }

    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // False when connecting fails at once (an empty address, a port outside
    // 0..65535); otherwise starts "io_timer".
    bool connect_to_server(const QString& address, int port);
    Status get_status() const;
    // The stream's last error as the socket words it ("Connection refused"),
    // empty without one.
    QString error_text() const;
    // Why the connection failed or ended (Kind::Socket with UnknownSocketError
    // while it has not), and the message that makes for the server connected to.
    rlib::NetFailure failure() const;
    QString failure_text() const;
    platform::Timer* answer_timer() const { return mAnswerTimer; }

    // One poll tick (what "io_timer" runs).
    void poll();
    // Takes bytes as if they had arrived on the stream; the next ticks split
    // them (tests and fuzzers drive the line handling without a socket).
    void feed(const QByteArray& bytes) { mSplitter.append(bytes); }
    // Received bytes not yet split into lines.
    qsizetype pending_bytes() const { return mSplitter.pending(); }
    // A shorter line cap than LineSplitter::DEFAULT_MAX_LINE (fuzzers reach it with small inputs).
    void set_max_line(qsizetype max_line) { mSplitter.set_max_line(max_line); }

  signals:
    void message_received(const QString& text);
    // At the poll tick that sees a new status (before that tick's lines).
    void status_changed(vjoyctrl::Connection::Status status);

  private:
    void receive_data();
    void give_up_waiting();

    QTcpSocket* mStream = nullptr;
    QString mAddress;
    int mPort = 0;
    bool mReached = false;  // the stream was connected, or a line arrived
    bool mTimedOut = false; // given up: no line within ANSWER_LIMIT
    platform::Timer* mIoTimer = nullptr;
    platform::Timer* mAnswerTimer = nullptr;
    LineSplitter mSplitter;
    int mLoggedStatus = -1;
};

} // namespace vjoyctrl
