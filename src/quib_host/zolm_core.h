#pragma once

#include "cmdline.h"
#include "platform/byte_buffer.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace quib_host {

enum class LogLevel { Debug, Notice, Error };

// What a ZOLM connection reports, one call per decoded item, in stream order.
// The core calls it in the middle of its steps: a handler records or forwards
// and leaves any Qt signal to the shell, after process() has returned.
class ZolmHandler {
  public:
    virtual ~ZolmHandler() = default;
    // A log entry of the connection: content is a text or a list of texts.
    virtual void log(LogLevel level, const QVariant& content) = 0;
    virtual void set_var(const QString& name, const QString& value) = 0;
    virtual bool has_zolm_extension(const QString& command) = 0;
    // The extension's result is the command's error text ("" = success).
    virtual QString call_zolm_extension(const QString& command, const Cmdline& cmdline) = 0;
    // Fraction of the announced data block received so far, in (0, 1].
    virtual void update_quib_download_progress(double fraction) = 0;
    // A complete data block; a refusal ("QUIB already loaded") goes to the log as an error.
    virtual QString load_quib(const QByteArray& package) = 0;
    // The "remove_quib" command; the result is its error text.
    virtual QString remove_quib() = 0;
};

// The receiving side of one ZOLM connection over byte buffers, apart from any
// socket. The shell appends what the stream delivers with receive(), runs
// process() once per poll, and writes out pending_send() (then sent()).
//
// Line mode: LF-terminated UTF-8 lines (one CR before the LF is dropped, empty
// lines are skipped); a message is any text without "/", then "/", then a
// command line (parse_cmdline). Lines longer than max_line() bytes as received
// are refused with the error "line too long" and skipped, without being
// buffered. Data mode, after a successful "load_quib SIZE" (1 .. MAX_QUIB_DATA_SIZE
// decimal digits, else "invalid QUIB_DATA_SIZE"): the next SIZE bytes are the
// data block, handed to the handler when complete; then line mode again.
class ZolmCore {
  public:
    static constexpr int STEPS_PER_POLL = 10;
    static constexpr int64_t DEFAULT_MAX_LINE = 64 * 1024;
    static constexpr int64_t MAX_QUIB_DATA_SIZE = 64 * 1024 * 1024;

    explicit ZolmCore(ZolmHandler& handler) : mHandler(handler) {}
    ZolmCore(const ZolmCore&) = delete;
    ZolmCore& operator=(const ZolmCore&) = delete;

    void receive(const char* data, int64_t size) { mReceive.append(data, size); }
    void receive(const QByteArray& bytes) { receive(bytes.constData(), bytes.size()); }
    // At most STEPS_PER_POLL steps (a line or a run of block bytes each), each
    // while received bytes are waiting. Returns the steps taken.
    int process();

    // Bytes queued for the peer (the host API's send).
    void send_data(const QByteArray& bytes) { mSend.append(bytes.constData(), bytes.size()); }
    const platform::ByteBuffer& pending_send() const { return mSend; }
    // The stream took the first n bytes of pending_send().
    void sent(int64_t n) { mSend.consume(n); }

    // The error text of the last line processed ("" after a success).
    const QString& last_command_error() const { return mLastCommandError; }
    bool in_data_mode() const { return mInDataMode; }
    int64_t received_pending() const { return mReceive.size(); }
    // The longest line taken; tests and fuzzers lower it to reach the limit.
    void set_max_line(int64_t bytes) { mMaxLine = bytes; }
    int64_t max_line() const { return mMaxLine; }

  private:
    bool line_step();
    void data_step();
    void process_line(const QString& line);
    void finish_command(const QString& line, const QString& error);
    QString run_command(const Cmdline& cmdline);
    QString cmd_load_quib(const Cmdline& cmdline);
    QString cmd_log(LogLevel level, const Cmdline& cmdline);
    QString cmd_set_var(const Cmdline& cmdline);

    ZolmHandler& mHandler;
    platform::ByteBuffer mReceive;
    platform::ByteBuffer mSend;
    int64_t mMaxLine = DEFAULT_MAX_LINE;
    // Inside a line found overlong before its LF arrived: drop bytes up to that LF.
    bool mDiscarding = false;
    // Front bytes already searched for an LF in vain: a line arriving in many
    // segments is scanned once, not once per poll.
    int64_t mScanned = 0;
    bool mInDataMode = false;
    int64_t mQuibDataSize = 0;
    QByteArray mQuibData;
    QString mLastCommandError;
};

} // namespace quib_host
