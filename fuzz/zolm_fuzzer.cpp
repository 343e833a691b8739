// Bytes from a quib access point through the ZOLM core. Input: byte 0 picks a
// chunk size, byte 1 the line cap (0: the real one), the rest is the stream.
// Checks, besides survival: the stream fed whole and fed in chunks gives the
// same reports in the same order; no poll takes more than its steps; download
// progress rises to exactly 1 for every block handed over; after the core has
// drained, no more than one line's worth of bytes waits; every parsed command
// line is consistent with the text it came from.
#include "quib_host/zolm_core.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using quib_host::Cmdline;
using quib_host::LogLevel;
using quib_host::ZolmCore;

namespace {
void check(bool ok) {
    if (!ok)
        std::abort();
}

struct Recorder : quib_host::ZolmHandler {
    QStringList events;
    double progress = 0;
    int loads = 0;

    void log(LogLevel level, const QVariant& content) override {
        events << QString::number(int(level)) + QLatin1Char(' ') +
                      (content.typeId() == QMetaType::QStringList
                           ? content.toStringList().join(QLatin1Char('|'))
                           : content.toString());
    }
    void set_var(const QString& name, const QString& value) override {
        events << QStringLiteral("set_var ") + name + QLatin1Char('=') + value;
    }
    bool has_zolm_extension(const QString& command) override {
        return command == QLatin1String("ext");
    }
    QString call_zolm_extension(const QString& command, const Cmdline& c) override {
        check(command == c.command);
        check(c.raw.endsWith(c.arguments_raw));
        check(c.raw.trimmed().startsWith(c.command));
        const auto again = quib_host::parse_cmdline(c.raw);
        check(again && *again == c);
        events << QStringLiteral("ext ") + c.arguments.join(QLatin1Char('|')) + QLatin1Char(' ') +
                      QString::number(c.attributes.size());
        return c.attributes.contains(QStringLiteral("fail")) ? c.arguments_raw : QString();
    }
    void update_quib_download_progress(double fraction) override {
        check(fraction > 0 && fraction <= 1.0 && fraction >= progress);
        progress = fraction;
    }
    QString load_quib(const QByteArray& package) override {
        check(progress == 1.0);
        check(!package.isEmpty() && package.size() <= ZolmCore::MAX_QUIB_DATA_SIZE);
        progress = 0;
        events << QStringLiteral("load ") + QString::number(package.size()) + QLatin1Char(' ') +
                      QString::number(qChecksum(package));
        return ++loads % 2 == 0 ? QStringLiteral("QUIB already loaded") : QString();
    }
    QString remove_quib() override {
        events << QStringLiteral("remove_quib");
        return QString();
    }
};

void drain(ZolmCore& core) {
    for (;;) {
        const int steps = core.process();
        check(steps >= 0 && steps <= ZolmCore::STEPS_PER_POLL);
        if (steps == 0)
            break;
    }
    check(core.received_pending() <= core.max_line());
    if (core.in_data_mode())
        check(core.received_pending() == 0);
}

QStringList run(const QByteArray& stream, qsizetype chunk, int64_t max_line) {
    Recorder r;
    ZolmCore core(r);
    core.set_max_line(max_line);
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        core.receive(stream.constData() + at, std::min(chunk, stream.size() - at));
        drain(core);
    }
    return r.events;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 1 << 20)
        return 0;
    const int64_t max_line = data[1] == 0 ? ZolmCore::DEFAULT_MAX_LINE : data[1];
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const qsizetype chunk =
        std::max<qsizetype>(1 + (data[0] % 32) * (data[0] % 32), stream.size() / 256);
    const QStringList whole = run(stream, stream.size() + 1, max_line);
    const QStringList chunked = run(stream, chunk, max_line);
    check(whole == chunked);
    return 0;
}
