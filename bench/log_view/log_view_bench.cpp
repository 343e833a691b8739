// Cost of adding an entry to the log view as the log grows: the mean time per
// entry (add, then lay out and paint the visible part, as a frame would) for the
// first entries and for entries added after the log holds many; the ratio of the
// two is the figure to watch (1 means the cost does not grow with the log).
// Before that, a flood as a hostile vJoy server makes it: --burst entries every
// --every ms until --flood entries were added, with the event loop running and a
// 50 ms heartbeat timer; it prints the longest gap between heartbeats and the
// resident set, for the log view and for a plain text-document view holding the
// same entries as one block each (each in a process of its own).
#include "bench_args.h"
#include "tuvi/logger/log_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Sample {
    double add_ms;   // mean per entry, adding only
    double frame_ms; // mean per entry, adding and then painting the view
    double worst_ms; // the slowest single add and paint
};

// The process's resident set in MiB (0 when unknown).
double resident_mib() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

tuvi::LogEntry entry(int serial, int chars) {
    QString text = QStringLiteral("_on_message_received():, vjoy_status %1 ").arg(serial);
    text += QString(std::max<qsizetype>(0, chars - text.size()), QLatin1Char('x'));
    return {{QStringLiteral("tuvi/modules/3/vjoy_client\n"), QStringLiteral("grey")},
            {text + QLatin1Char('\n'), QString()}};
}

Sample add_entries(tuvi::LogControl& view, int count, int chars, int& serial) {
    QImage frame(view.size(), QImage::Format_RGB32);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i)
        view.add_entry(entry(serial++, chars));
    const double add_ms = double(t.nsecsElapsed()) / 1e6 / count;
    t.restart();
    QElapsedTimer one;
    double worst = 0;
    for (int i = 0; i < count; ++i) {
        one.start();
        view.add_entry(entry(serial++, chars));
        QPainter p(&frame);
        view.render(&p);
        worst = std::max(worst, double(one.nsecsElapsed()) / 1e6);
    }
    return {add_ms, double(t.nsecsElapsed()) / 1e6 / count, worst};
}

struct Flood {
    int entries, chars, burst, every_ms;
};

// A text-document view that appends each entry as one block, as a baseline.
void add_to_document(QPlainTextEdit& view, const tuvi::LogEntry& entry) {
    QScrollBar* bar = view.verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    QTextCursor cursor(view.document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < entry.size(); ++i) {
        QString t = entry[i].text;
        if (i == entry.size() - 1 && t.endsWith(QLatin1Char('\n')))
            t.chop(1);
        t.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextCharFormat format;
        if (const QColor c = tuvi::LogControl::colour_of(entry[i].colour); c.isValid())
            format.setForeground(c);
        cursor.insertText(t, format);
    }
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.endEditBlock();
    if (follow)
        bar->setValue(bar->maximum());
}

// Runs the flood against VIEW (shown) and prints one row.
void run_flood(const char* name, QWidget& view,
               const std::function<void(const tuvi::LogEntry&)>& add, const Flood& f) {
    view.resize(640, 480);
    view.show();
    QCoreApplication::processEvents();
    const double rss_before = resident_mib();
    int serial = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 last_beat = 0, worst_gap = 0;
    QTimer beat;
    beat.setInterval(50);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst_gap = std::max(worst_gap, now - last_beat);
        last_beat = now;
    });
    QTimer flood;
    flood.setInterval(f.every_ms);
    QObject::connect(&flood, &QTimer::timeout, [&] {
        for (int i = 0; i < f.burst && serial < f.entries; ++i)
            add(entry(serial++, f.chars));
        if (serial >= f.entries)
            QCoreApplication::quit();
    });
    beat.start();
    flood.start();
    QCoreApplication::exec();
    const double seconds = double(clock.elapsed()) / 1000;
    std::printf("  %-34s %14lld %14.1f %14.1f %10.1f\n", name, static_cast<long long>(worst_gap),
                rss_before, resident_mib(), seconds);
    std::fflush(stdout);
}

// Each view in a child process, so one's memory does not count for the other.
void flood_both(int argc, char** argv, const Flood& f) {
    std::printf("flood: %d entries of %d characters, %d every %d ms, view 640x480, "
                "heartbeat 50 ms\n",
                f.entries, f.chars, f.burst, f.every_ms);
    std::printf("  %-34s %14s %14s %14s %10s\n", "view", "worst gap ms", "RSS empty MiB",
                "RSS full MiB", "seconds");
    std::fflush(stdout);
    for (int which = 0; which < 2; ++which) {
        const pid_t child = fork();
        if (child == 0) {
            QApplication app(argc, argv);
            if (which == 0) {
                QPlainTextEdit view;
                view.setReadOnly(true);
                view.setUndoRedoEnabled(false);
                view.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                view.setMaximumBlockCount(tuvi::LogControl::MAX_ENTRIES + 1);
                run_flood(
                    "text document, one block each", view,
                    [&](const tuvi::LogEntry& e) { add_to_document(view, e); }, f);
            } else {
                tuvi::LogControl view;
                run_flood(
                    "log view", view, [&](const tuvi::LogEntry& e) { view.add_entry(e); }, f);
            }
            std::_Exit(0);
        }
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string entries = "5000", chars = "40", sample = "200", flood = "0", burst = "4",
                every = "10";
    if (auto rc = bench::parse_args(
            argc, argv,
            "Time per log entry for the first entries and after the log holds --entries.",
            {{"entries", "N", "entries added before the second sample", &entries},
             {"chars", "N", "characters per entry", &chars},
             {"sample", "N", "entries timed per sample", &sample},
             {"flood", "N", "entries of the flood (0: no flood)", &flood},
             {"burst", "N", "entries the flood adds at a time", &burst},
             {"every", "MS", "milliseconds between the flood's bursts", &every}}))
        return *rc;
    const auto n = bench::number(argv[0], "entries", entries, 0, 1e7);
    const auto c = bench::number(argv[0], "chars", chars, 1, 1e6);
    const auto s = bench::number(argv[0], "sample", sample, 1, 1e6);
    const auto fl = bench::number(argv[0], "flood", flood, 0, 1e6);
    const auto b = bench::number(argv[0], "burst", burst, 1, 1e4);
    const auto e = bench::number(argv[0], "every", every, 1, 1e4);
    if (!n || !c || !s || !fl || !b || !e)
        return 2;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (*fl > 0)
        flood_both(argc, argv, {int(*fl), int(*c), int(*b), int(*e)});
    QApplication app(argc, argv);
    tuvi::LogControl view;
    view.resize(640, 480);
    view.show();
    int serial = 0;
    // Samples start once the view is full of text, so all of them paint a full
    // view; those before MAX_ENTRIES add only, those after also drop the oldest.
    const int bound = tuvi::LogControl::MAX_ENTRIES;
    std::vector<int> points{40, bound / 2, bound - 2 * int(*s) - 1, int(*n), 4 * int(*n)};
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::printf("log_view: %d-character entries, %d timed per sample and column, view 640x480, "
                "at most %d kept\n",
                int(*c), int(*s), bound);
    std::printf("  %-26s %12s %18s %10s %9s\n", "log holds (entries added)", "add ms/entry",
                "add+paint ms/entry", "worst ms", "RSS MiB");
    std::optional<Sample> first;
    Sample last{};
    for (const int point : points) {
        while (serial < point)
            view.add_entry(entry(serial++, int(*c)));
        const int at = serial;
        last = add_entries(view, int(*s), int(*c), serial);
        if (!first)
            first = last;
        std::printf("  %-26d %12.4f %18.4f %10.2f %9.1f%s\n", at, last.add_ms, last.frame_ms,
                    last.worst_ms, resident_mib(), at >= bound ? "   (dropping the oldest)" : "");
    }
    std::printf("  %-26s %12.2f %18.2f   (kept %d, dropped %lld)\n", "ratio last/first",
                first->add_ms > 0 ? last.add_ms / first->add_ms : 0.0,
                first->frame_ms > 0 ? last.frame_ms / first->frame_ms : 0.0, view.entry_count(),
                static_cast<long long>(view.dropped_count()));
    return 0;
}
