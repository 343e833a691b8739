#pragma once
// Command-line options of the benchmarks, parsed by QCommandLineParser: "--name
// VALUE" or "--name=VALUE" for each known option, --help (-h) prints them,
// anything else is refused. Works before the QCoreApplication exists.

#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Option {
    const char* name;       // without the leading "--"
    const char* value_name; // shown in the help
    const char* help;
    std::string* value; // holds the default (none when empty); set when given
};

// Nothing when the bench should run; otherwise the exit code (0 after --help,
// 2 for an unknown option or argument or a missing value).
inline std::optional<int> parse_args(int argc, char** argv, const char* about,
                                     const std::vector<Option>& options) {
    auto usage = [&](FILE* out) {
        std::fprintf(out, "usage: %s [options]\n%s\noptions:\n", argv[0], about);
        for (const Option& o : options) {
            const std::string left = std::string("--") + o.name + " " + o.value_name;
            if (o.value->empty())
                std::fprintf(out, "  %-22s %s\n", left.c_str(), o.help);
            else
                std::fprintf(out, "  %-22s %s (default %s)\n", left.c_str(), o.help,
                             o.value->c_str());
        }
        std::fprintf(out, "  %-22s %s\n", "--help", "print this and exit");
    };
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("print this and exit"));
    parser.addOption(help);
    for (const Option& o : options)
        parser.addOption(QCommandLineOption(QString::fromUtf8(o.name), QString::fromUtf8(o.help),
                                            QString::fromUtf8(o.value_name)));
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(args)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(parser.errorText()));
        usage(stderr);
        return 2;
    }
    if (parser.isSet(help)) {
        usage(stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s: unknown argument '%s'\n", argv[0],
                     qPrintable(parser.positionalArguments().constFirst()));
        usage(stderr);
        return 2;
    }
    for (const Option& o : options) {
        const QString name = QString::fromUtf8(o.name);
        if (!parser.isSet(name))
            continue;
        const QString value = parser.value(name);
        if (value.isEmpty()) {
            std::fprintf(stderr, "%s: --%s needs a value\n", argv[0], o.name);
            return 2;
        }
        *o.value = value.toStdString();
    }
    return std::nullopt;
}

// The option's value as a number in [lo, hi], or nothing (and a message).
inline std::optional<double> number(const char* prog, const char* name, const std::string& text,
                                    double lo, double hi) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || v < lo || v > hi) {
        std::fprintf(stderr, "%s: --%s wants a number from %g to %g, not '%s'\n", prog, name, lo,
                     hi, text.c_str());
        return std::nullopt;
    }
    return v;
}

// The option's value as a whole number in [lo, hi], or nothing (and a message).
inline std::optional<long long> whole(const char* prog, const char* name, const std::string& text,
                                      long long lo, long long hi) {
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < lo || v > hi) {
        std::fprintf(stderr, "%s: --%s wants a whole number from %lld to %lld, not '%s'\n", prog,
                     name, lo, hi, text.c_str());
        return std::nullopt;
    }
    return v;
}

} // namespace bench
