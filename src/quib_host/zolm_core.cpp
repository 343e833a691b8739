#include "zolm_core.h"

#include <algorithm>
#include <cstring>

namespace quib_host {

namespace {
const QString& line_too_long() {
    static const QString text = QStringLiteral("line too long");
    return text;
}
} // namespace

int ZolmCore::process() {
    int steps = 0;
    while (steps < STEPS_PER_POLL && !mReceive.empty()) {
        if (mInDataMode) {
            data_step();
        } else if (!line_step()) {
            break;
        }
        ++steps;
    }
    return steps;
}

// One line from the front of the buffer; false when no whole line is there.
bool ZolmCore::line_step() {
    const char* data = mReceive.data();
    const int64_t size = mReceive.size();
    const void* lf_at = std::memchr(data + mScanned, '\n', size_t(size - mScanned));
    if (mDiscarding) {
        mScanned = 0;
        if (!lf_at) {
            mReceive.clear();
            return false;
        }
        mDiscarding = false;
        mReceive.consume(static_cast<const char*>(lf_at) - data + 1);
        return true;
    }
    if (!lf_at) {
        mScanned = size;
        if (size <= mMaxLine)
            return false;
        // No end in sight: refuse the line now and drop the rest of it as it comes.
        mScanned = 0;
        mReceive.clear();
        mDiscarding = true;
        finish_command(QString(), line_too_long());
        return true;
    }
    mScanned = 0;
    const int64_t length = static_cast<const char*>(lf_at) - data;
    if (length > mMaxLine) {
        finish_command(QString(), line_too_long());
    } else {
        const int64_t text_length = length > 0 && data[length - 1] == '\r' ? length - 1 : length;
        if (text_length > 0)
            process_line(QString::fromUtf8(data, text_length));
    }
    mReceive.consume(length + 1);
    return true;
}

void ZolmCore::data_step() {
    const int64_t missing = mQuibDataSize - mQuibData.size();
    const int64_t n = std::min(missing, mReceive.size());
    mQuibData.append(mReceive.data(), n);
    mReceive.consume(n);
    mHandler.update_quib_download_progress(double(mQuibData.size()) / double(mQuibDataSize));
    if (mQuibData.size() < mQuibDataSize)
        return;
    mInDataMode = false;
    const QByteArray block = std::exchange(mQuibData, QByteArray());
    const QString error = mHandler.load_quib(block);
    if (!error.isEmpty())
        mHandler.log(LogLevel::Error, QString(QStringLiteral("load_quib(): ") + error));
}

void ZolmCore::process_line(const QString& line) {
    mHandler.log(LogLevel::Debug, line);
    const qsizetype slash = line.indexOf(u'/');
    if (slash < 0) {
        finish_command(line, QStringLiteral("no command specified (missing '/')"));
        return;
    }
    const auto cmdline = parse_cmdline(line.mid(slash + 1));
    if (!cmdline) {
        finish_command(line, QStringLiteral("error parsing command line"));
        return;
    }
    finish_command(line, run_command(*cmdline));
}

void ZolmCore::finish_command(const QString& line, const QString& error) {
    mLastCommandError = error;
    if (error.isEmpty()) {
        mHandler.log(LogLevel::Debug, QStringList{QStringLiteral("COMMAND_SUCCEEDED"), line});
    } else {
        mHandler.log(LogLevel::Error, QStringList{QStringLiteral("COMMAND_FAILED"), line, error});
    }
}

QString ZolmCore::run_command(const Cmdline& c) {
    const QString& cmd = c.command;
    if (cmd == u"load_quib")
        return cmd_load_quib(c);
    if (cmd == u"log_debug")
        return cmd_log(LogLevel::Debug, c);
    if (cmd == u"log_notice")
        return cmd_log(LogLevel::Notice, c);
    if (cmd == u"log_error")
        return cmd_log(LogLevel::Error, c);
    if (cmd == u"set_var")
        return cmd_set_var(c);
    if (cmd == u"remove_quib")
        return mHandler.remove_quib();
    if (mHandler.has_zolm_extension(cmd))
        return mHandler.call_zolm_extension(cmd, c);
    return QStringLiteral("unknown command: ") + cmd;
}

QString ZolmCore::cmd_load_quib(const Cmdline& c) {
    if (c.arguments.isEmpty())
        return QStringLiteral("missing arguments: QUIB_DATA_SIZE");
    if (c.arguments.size() > 1)
        return QStringLiteral("got more than 1 arguments");
    const QString& text = c.arguments.first();
    // Decimal digits only: no sign, no blanks, no other base.
    const bool digits =
        !text.isEmpty() && text.size() <= 12 &&
        std::all_of(text.begin(), text.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
    const int64_t size = digits ? text.toLongLong() : 0;
    if (size <= 0 || size > MAX_QUIB_DATA_SIZE)
        return QStringLiteral("invalid QUIB_DATA_SIZE");
    mQuibDataSize = size;
    mQuibData.clear();
    mInDataMode = true;
    return QString();
}

QString ZolmCore::cmd_log(LogLevel level, const Cmdline& c) {
    mHandler.log(level, c.arguments_raw);
    return QString();
}

QString ZolmCore::cmd_set_var(const Cmdline& c) {
    switch (c.arguments.size()) {
    case 0:
        return QStringLiteral("missing arguments: VAR_NAME, VAR_VALUE");
    case 1:
        return QStringLiteral("missing argument: VAR_VALUE");
    case 2:
        mHandler.set_var(c.arguments[0], c.arguments[1]);
        return QString();
    default:
        return QStringLiteral("got more than 2 arguments");
    }
}

} // namespace quib_host
