#pragma once
// Command-line options of the benchmarks: "--name VALUE" or "--name=VALUE" for
// each known option, --help prints them, anything else is refused.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Option {
    const char* name;       // without the leading "--"
    const char* value_name; // shown in the help
    const char* help;
    std::string* value; // holds the default; set when given
};

// Nothing when the bench should run; otherwise the exit code (0 after --help,
// 2 for an unknown option or a missing value).
inline std::optional<int> parse_args(int argc, char** argv, const char* about,
                                     const std::vector<Option>& options) {
    auto usage = [&](FILE* out) {
        std::fprintf(out, "usage: %s [options]\n%s\noptions:\n", argv[0], about);
        for (const Option& o : options) {
            const std::string left = std::string("--") + o.name + " " + o.value_name;
            std::fprintf(out, "  %-22s %s (default %s)\n", left.c_str(), o.help, o.value->c_str());
        }
        std::fprintf(out, "  %-22s %s\n", "--help", "print this and exit");
    };
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            usage(stdout);
            return 0;
        }
        const Option* hit = nullptr;
        const char* value = nullptr;
        for (const Option& o : options) {
            const size_t n = std::strlen(o.name);
            if (std::strncmp(arg, "--", 2) != 0 || std::strncmp(arg + 2, o.name, n) != 0)
                continue;
            if (arg[2 + n] == '\0') {
                hit = &o;
                value = i + 1 < argc ? argv[++i] : nullptr;
            } else if (arg[2 + n] == '=') {
                hit = &o;
                value = arg + 3 + n;
            }
            if (hit)
                break;
        }
        if (!hit) {
            std::fprintf(stderr, "%s: unknown argument '%s'\n", argv[0], arg);
            usage(stderr);
            return 2;
        }
        if (!value || !*value) {
            std::fprintf(stderr, "%s: --%s needs a value\n", argv[0], hit->name);
            return 2;
        }
        *hit->value = value;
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

} // namespace bench
