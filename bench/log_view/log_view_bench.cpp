// Cost of adding an entry to the log view as the log grows: the mean time per
// entry (add, then lay out and paint the visible part, as a frame would) for the
// first entries and for entries added after the log holds many; the ratio of the
// two is the figure to watch (1 means the cost does not grow with the log).
#include "bench_args.h"
#include "tuvi/logger/log_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <optional>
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

} // namespace

int main(int argc, char** argv) {
    std::string entries = "5000", chars = "40", sample = "200";
    if (auto rc = bench::parse_args(
            argc, argv,
            "Time per log entry for the first entries and after the log holds --entries.",
            {{"entries", "N", "entries added before the second sample", &entries},
             {"chars", "N", "characters per entry", &chars},
             {"sample", "N", "entries timed per sample", &sample}}))
        return *rc;
    const auto n = bench::number(argv[0], "entries", entries, 0, 1e7);
    const auto c = bench::number(argv[0], "chars", chars, 1, 1e6);
    const auto s = bench::number(argv[0], "sample", sample, 1, 1e6);
    if (!n || !c || !s)
        return 2;

    qputenv("QT_QPA_PLATFORM", "offscreen");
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
