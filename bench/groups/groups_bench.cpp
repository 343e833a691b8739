// Group membership cost: N objects (siblings under one parent, as a client's ports
// are) each join a shared group and a group of their own, then the parent is
// destroyed. Prints ns per member for growing N: flat figures mean the cost per
// member does not grow with the number of members.
#include "bench_args.h"
#include "platform/groups.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <cstdio>

namespace {

struct Figures {
    double join_ns;
    double destroy_ns;
};

Figures run(int n) {
    QElapsedTimer t;
    auto* parent = new QObject;
    t.start();
    for (int i = 0; i < n; ++i) {
        auto* obj = new QObject(parent);
        platform::add_to_group(obj, QStringLiteral("ports"));
        platform::add_to_group(obj, QStringLiteral("port/%1").arg(i));
    }
    const double join = double(t.nsecsElapsed()) / n;
    t.restart();
    delete parent;
    const double destroy = double(t.nsecsElapsed()) / n;
    return {join, destroy};
}

} // namespace

int main(int argc, char** argv) {
    if (auto rc =
            bench::parse_args(argc, argv,
                              "Times joining two groups and being destroyed, per member, for\n"
                              "1024 to 16384 members.",
                              {}))
        return *rc;
    QCoreApplication app(argc, argv);
    std::printf("%8s %12s %12s\n", "members", "join ns", "destroy ns");
    const Figures base = run(1024);
    for (int n = 1024; n <= 16384; n *= 2) {
        const Figures f = run(n);
        std::printf("%8d %12.0f %12.0f\n", n, f.join_ns, f.destroy_ns);
    }
    std::printf("(the first round of 1024 warms up: %.0f / %.0f ns)\n", base.join_ns,
                base.destroy_ns);
    return 0;
}
