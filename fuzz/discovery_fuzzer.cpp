// Discovery datagrams from hostile peers through both UDP scanners. Input: a
// sequence of datagrams, each [source][time step][length: 2 bytes][bytes]; the
// sources are a fixed table of good and bad addresses. Checks, besides survival,
// against a model of the rules: a heartbeat is answered with exactly the two
// request datagrams, once, and only to a host of a local network that is not a
// scanner's own port; records come only from answered sources, at most one per
// source per second, with the source's url; a vJoy source gives at most one
// record, only for its first announcement, and only when that one is valid.
#include "network_scanners/discovery.h"
#include "network_scanners/local_addresses.h"
#include "network_scanners/quibhost_ap_scanner.h"
#include "network_scanners/vjoy_server_scanner.h"
#include "platform/engine.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QUdpSocket>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace network_scanners;

namespace {
void check(bool ok) {
    if (!ok)
        std::abort();
}

struct Sent {
    QByteArray data;
    QString to;
};

class QuibScanner : public QuibhostApScanner {
  public:
    using QuibhostApScanner::handle_datagram;
    QList<Sent> sent;

  protected:
    void send_datagram(const QByteArray& data, const QHostAddress& address, quint16 port) override {
        sent.append({data, discovery::source_id(address, port)});
    }
};

class VjoyScanner : public VjoyServerScanner {
  public:
    using VjoyServerScanner::handle_datagram;
};

struct Source {
    QHostAddress address;
    quint16 port;
    bool answerable; // by the rules: a host of a local network, not a scanner's port
};

struct World {
    World() {
        static int argc = 1;
        static char name[] = "discovery_fuzzer";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        engine = std::make_unique<platform::Engine>(platform::Engine::ClockKind::Test);
        // Free ports for the scanners, so nothing else is met.
        QUdpSocket a, b;
        check(a.bind(QHostAddress::AnyIPv4, 0) && b.bind(QHostAddress::AnyIPv4, 0));
        ports = {a.localPort(), b.localPort()};
        set_discovery_ports(ports);
        set_local_network({{}, [] {
                               QNetworkAddressEntry lan, lo;
                               lan.setIp(QHostAddress(QStringLiteral("192.168.77.1")));
                               lan.setPrefixLength(24);
                               lan.setBroadcast(QHostAddress(QStringLiteral("192.168.77.255")));
                               lo.setIp(QHostAddress(QStringLiteral("127.0.0.1")));
                               lo.setPrefixLength(8);
                               return QList<QNetworkAddressEntry>{lan, lo};
                           }});
        auto add = [&](const char* address, quint16 port, bool answerable) {
            sources.append({QHostAddress(QString::fromLatin1(address)), port, answerable});
        };
        add("127.0.0.1", 40000, true);
        add("127.0.0.1", 40001, true);
        add("192.168.77.9", 5000, true);
        add("::ffff:192.168.77.9", 5000, true); // the same source as the one before
        add("192.168.77.1", ports.quib_ap, false);
        add("127.0.0.1", ports.vjoy_server, false);
        add("127.0.0.2", ports.quib_ap, false);
        add("192.168.77.1", 6000, true);
        add("192.0.2.7", 40000, false);
        add("192.168.77.255", 40000, false);
        add("192.168.77.0", 40000, false);
        add("224.0.0.1", 40000, false);
        add("0.0.0.0", 40000, false);
        add("192.168.77.9", 0, false);
        add("fe80::1", 40000, false);
        add("10.1.2.3", 40000, false);
    }
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<platform::Engine> engine;
    DiscoveryPorts ports;
    QList<Source> sources;
};

World& world() {
    static World* w = new World;
    return *w;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    QuibScanner quib;
    VjoyScanner vjoy;
    quib.ready();
    vjoy.ready();
    QList<QVariantMap> quib_records, vjoy_records;
    QObject::connect(&quib, &Scanner::service_discovered,
                     [&](const QVariantMap& r) { quib_records << r; });
    QObject::connect(&vjoy, &Scanner::service_discovered,
                     [&](const QVariantMap& r) { vjoy_records << r; });

    QSet<QString> answered, vjoy_seen;
    QHash<QString, double> last_record;
    size_t at = 0;
    while (at + 4 <= size) {
        const Source& source = w.sources[data[at] % w.sources.size()];
        w.engine->advance(data[at + 1] / 128.0);
        const size_t length = std::min<size_t>(size - at - 4, data[at + 2] | (data[at + 3] << 8));
        const QByteArray datagram(reinterpret_cast<const char*>(data + at + 4), qsizetype(length));
        at += 4 + length;

        const QString id = discovery::source_id(source.address, source.port);
        const QString text = discovery::datagram_text(datagram);
        const qsizetype sent_before = quib.sent.size(), quib_before = quib_records.size();
        quib.handle_datagram(datagram, source.address, source.port);
        const qsizetype replies = quib.sent.size() - sent_before;
        if (!answered.contains(id) && discovery::is_heartbeat(text) && source.answerable &&
            answered.size() < discovery::MAX_KNOWN_SOURCES) {
            check(replies == 2);
            check(quib.sent[sent_before].data == discovery::heartbeat_reply()[0]);
            check(quib.sent[sent_before + 1].data == discovery::heartbeat_reply()[1]);
            check(quib.sent[sent_before].to == id && quib.sent[sent_before + 1].to == id);
            answered.insert(id);
        } else {
            check(replies == 0);
        }
        if (quib_records.size() > quib_before) {
            check(quib_records.size() == quib_before + 1);
            check(answered.contains(id) && discovery::is_service_message(text) && replies == 0);
            const double now = w.engine->now();
            check(!last_record.contains(id) ||
                  now - last_record[id] >= QuibhostApScanner::MESSAGE_INTERVAL);
            last_record[id] = now;
            const QVariantMap& r = quib_records.last();
            check(r.value(QStringLiteral("url")).toString() ==
                  QStringLiteral("quib://") + discovery::address_text(source.address) +
                      QLatin1Char(':') + QString::number(source.port));
            check(r.value(QStringLiteral("name")).toString() ==
                  discovery::parse_service_message(text).desc);
            const QImage icon = r.value(QStringLiteral("icon")).value<QImage>();
            check(icon.width() <= discovery::MAX_ICON_SIZE &&
                  icon.height() <= discovery::MAX_ICON_SIZE);
        } else if (answered.contains(id) && discovery::is_service_message(text) && replies == 0) {
            // A message from an answered source is dropped only within the second.
            check(last_record.contains(id) &&
                  w.engine->now() - last_record[id] < QuibhostApScanner::MESSAGE_INTERVAL);
        }

        const qsizetype vjoy_before = vjoy_records.size();
        vjoy.handle_datagram(datagram, source.address, source.port);
        const bool first = discovery::is_vjoy_announcement(text) && !vjoy_seen.contains(id) &&
                           vjoy_seen.size() < discovery::MAX_KNOWN_SOURCES;
        if (first)
            vjoy_seen.insert(id);
        const auto announcement = discovery::parse_vjoy_announcement(text);
        check(vjoy_records.size() == vjoy_before + (first && announcement ? 1 : 0));
        if (vjoy_records.size() > vjoy_before)
            check(vjoy_records.last().value(QStringLiteral("url")).toString() ==
                  QStringLiteral("vjoy://") + discovery::address_text(source.address) +
                      QLatin1Char(':') + QString::number(announcement->tcp_port));
    }
    check(quib.known_sources().size() == answered.size());
    check(vjoy.known_sources().size() == vjoy_seen.size());
    return 0;
}
