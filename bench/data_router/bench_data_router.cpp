// Delivery cost of the data router: one output port with 1, 10 and 100 connected
// input ports, each with one counting data_changed listener, against a plain loop
// of as many std::function calls that store the value and count, and against bare
// Qt signals that carry the old and new value to a counting lambda (the floor of
// any delivery through Qt signals). Prints figures.
#include "bench_args.h"
#include "data_router/data_router.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

// Stores a value and signals the old and the new one, like an input port.
class Emitter : public QObject {
    Q_OBJECT
public:
    void store(const QVariant& v) {
        QVariant old(v);
        old.swap(mValue);
        emit changed(old, mValue);
    }
signals:
    void changed(const QVariant& old_value, const QVariant& new_value);

private:
    QVariant mValue;
};

namespace {

qint64 DELIVERIES = 4'000'000; // per measurement; --deliveries replaces it
constexpr int REPEATS = 5;     // best of

struct Result {
    double router_ns = 1e300;
    double plain_ns = 1e300;
    double signal_ns = 1e300;
    quint64 checksum = 0;
};

QVariant value_for(qint64 i, bool text) {
    return text ? QVariant(QStringLiteral("value %1").arg(i & 1023)) : QVariant(int(i));
}

// Values prepared in advance so both sides pay the same for making them.
std::vector<QVariant> make_values(qint64 rounds, bool text) {
    std::vector<QVariant> values;
    values.reserve(size_t(std::min<qint64>(rounds, 4096)));
    for (qint64 i = 0; i < std::min<qint64>(rounds, 4096); ++i)
        values.push_back(value_for(i, text));
    return values;
}

Result measure(int fan_out, bool text) {
    Result r;
    const qint64 rounds = DELIVERIES / fan_out;
    const std::vector<QVariant> values = make_values(rounds, text);
    const size_t mask = values.size() - 1;

    QObject root;
    auto* router = new data_router::DataRouter(&root);
    data_router::OutputPort* out = router->add_output_port(QStringLiteral("bench/out"));
    quint64 router_count = 0;
    for (int i = 0; i < fan_out; ++i) {
        data_router::InputPort* in = router->add_input_port(QStringLiteral("bench/in/%1").arg(i));
        QObject::connect(in, &data_router::InputPort::data_changed,
                         [&router_count](const QVariant&, const QVariant&) { ++router_count; });
        router->add_connection(out, in);
    }

    std::vector<QVariant> stores(static_cast<size_t>(fan_out), QVariant());
    quint64 plain_count = 0;
    std::vector<std::function<void(const QVariant&)>> calls;
    for (int i = 0; i < fan_out; ++i)
        calls.emplace_back([&plain_count, &store = stores[size_t(i)]](const QVariant& v) {
            store = v;
            ++plain_count;
        });

    std::vector<std::unique_ptr<Emitter>> emitters;
    quint64 signal_count = 0;
    for (int i = 0; i < fan_out; ++i) {
        emitters.push_back(std::make_unique<Emitter>());
        QObject::connect(emitters.back().get(), &Emitter::changed,
                         [&signal_count](const QVariant&, const QVariant&) { ++signal_count; });
    }

    for (int rep = 0; rep < REPEATS; ++rep) {
        QElapsedTimer t;
        t.start();
        for (qint64 i = 0; i < rounds; ++i)
            out->put_data(values[size_t(i) & mask]);
        r.router_ns = std::min(r.router_ns, double(t.nsecsElapsed()) / double(rounds * fan_out));

        t.restart();
        for (qint64 i = 0; i < rounds; ++i) {
            const QVariant& v = values[size_t(i) & mask];
            for (auto& call : calls)
                call(v);
        }
        r.plain_ns = std::min(r.plain_ns, double(t.nsecsElapsed()) / double(rounds * fan_out));

        t.restart();
        for (qint64 i = 0; i < rounds; ++i) {
            const QVariant& v = values[size_t(i) & mask];
            for (auto& e : emitters)
                e->store(v);
        }
        r.signal_ns = std::min(r.signal_ns, double(t.nsecsElapsed()) / double(rounds * fan_out));
    }
    if (router_count != plain_count || router_count != signal_count)
        std::fprintf(stderr, "count mismatch: %llu vs %llu\n", (unsigned long long)router_count,
                     (unsigned long long)plain_count);
    r.checksum = router_count + plain_count + signal_count;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    std::string deliveries = std::to_string(DELIVERIES);
    if (auto rc = bench::parse_args(argc, argv,
                                    "Cost of a value through the data router against a plain call and "
                                    "a Qt signal, for 1, 10 and 100 inputs.",
                                    {{"deliveries", "N", "deliveries per measurement (100 or more)",
                                      &deliveries}}))
        return *rc;
    const auto n = bench::number(argv[0], "deliveries", deliveries, 100, 1e12);
    if (!n)
        return 2;
    DELIVERIES = qint64(*n);
    QCoreApplication app(argc, argv);
    std::printf("%-6s %-7s %14s %14s %14s %13s %14s\n", "value", "inputs", "router ns/val",
                "plain ns/call", "signal ns/emit", "router/plain", "router/signal");
    quint64 checksum = 0;
    for (bool text : {false, true}) {
        for (int fan_out : {1, 10, 100}) {
            const Result r = measure(fan_out, text);
            checksum += r.checksum;
            std::printf("%-6s %-7d %14.2f %14.2f %14.2f %12.2fx %13.2fx\n", text ? "text" : "int",
                        fan_out, r.router_ns, r.plain_ns, r.signal_ns, r.router_ns / r.plain_ns,
                        r.router_ns / r.signal_ns);
        }
    }
    std::printf("(best of %d runs of %lld deliveries each; checksum %llu)\n", REPEATS,
                (long long)DELIVERIES, (unsigned long long)checksum);
    return 0;
}

#include "bench_data_router.moc"
