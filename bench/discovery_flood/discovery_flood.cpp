// A flood of service messages from many known access point sources, handed to
// the quib access point scanner directly (no socket is opened, replies are
// counted, not sent), on the test clock. Prints the records the scanner
// emitted, the wall time it spent per simulated second, and, measured by the
// same run, what decoding the icon of every message would have cost.
#include "bench_args.h"
#include "network_scanners/discovery.h"
#include "network_scanners/local_addresses.h"
#include "network_scanners/quibhost_ap_scanner.h"
#include "platform/engine.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <climits>
#include <cstdio>

using namespace network_scanners;

namespace {

class FloodedScanner : public QuibhostApScanner {
  public:
    using QuibhostApScanner::handle_datagram;
    int sent = 0;

  protected:
    void send_datagram(const QByteArray&, const QHostAddress&, quint16) override { ++sent; }
};

QString noise_png_base64(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, rng.generate());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

int main(int argc, char** argv) {
    std::string sources_text = "1000", rate_text = "20", seconds_text = "10";
    if (auto rc = bench::parse_args(
            argc, argv,
            "A flood of service messages from many access points, handed to the quib access\n"
            "point scanner on the test clock (no socket is opened).",
            {{"sources", "N", "access points flooding at once", &sources_text},
             {"rate", "PER_SECOND", "service messages each sends per second", &rate_text},
             {"seconds", "S", "simulated seconds", &seconds_text}}))
        return *rc;
    const auto sources_value = bench::whole(argv[0], "sources", sources_text, 1, INT_MAX);
    const auto rate_value = bench::whole(argv[0], "rate", rate_text, 1, INT_MAX);
    const auto seconds_value = bench::whole(argv[0], "seconds", seconds_text, 1, INT_MAX);
    if (!sources_value || !rate_value || !seconds_value)
        return 2;
    const int sources = int(*sources_value), rate = int(*rate_value), seconds = int(*seconds_value);
    QCoreApplication app(argc, argv);
    platform::Engine engine(platform::Engine::ClockKind::Test);
    set_local_network({{}, [] {
                           QNetworkAddressEntry lo;
                           lo.setIp(QHostAddress(QStringLiteral("127.0.0.1")));
                           lo.setPrefixLength(8);
                           return QList<QNetworkAddressEntry>{lo};
                       }});
    set_discovery_ports({0, 0});

    FloodedScanner scanner;
    scanner.ready();
    int records = 0;
    QObject::connect(&scanner, &FloodedScanner::service_discovered,
                     [&](const QVariantMap&) { ++records; });
    const QHostAddress source(QStringLiteral("127.0.0.1"));
    for (int s = 0; s < sources; ++s)
        scanner.handle_datagram("#quibhost-ap.hb", source, quint16(20000 + s));

    const QString icon = noise_png_base64(48);
    const QByteArray message =
        (QStringLiteral("#service\nhost: ap\ndesc: Flood\nicon: ") + icon).toLatin1();
    QElapsedTimer wall;
    wall.start();
    qint64 handled = 0;
    for (int t = 0; t < seconds * rate; ++t) {
        for (int s = 0; s < sources; ++s, ++handled)
            scanner.handle_datagram(message, source, quint16(20000 + s));
        engine.advance(1.0 / rate);
    }
    const double flood_ms = double(wall.nsecsElapsed()) / 1e6;

    // The cost of decoding one icon, from a sample of the same icon.
    const int sample = 200;
    wall.restart();
    for (int i = 0; i < sample; ++i)
        if (!discovery::decode_icon(icon))
            return 1;
    const double decode_ms = double(wall.nsecsElapsed()) / 1e6 / sample;

    std::printf(
        "%d sources x %d messages/s for %d s: %lld messages of %lld bytes, %d reply datagrams\n",
        sources, rate, seconds, static_cast<long long>(handled),
        static_cast<long long>(message.size()), scanner.sent);
    std::printf(
        "records emitted: %d (%.0f per simulated second; at most one per source per second: %d)\n",
        records, double(records) / seconds, sources);
    std::printf("scanner time: %.1f ms per simulated second (%.2f us per message)\n",
                flood_ms / seconds, flood_ms * 1e3 / double(handled));
    std::printf(
        "decoding every message's icon instead: %.1f ms per simulated second (%.3f ms per icon)\n",
        decode_ms * double(handled) / seconds, decode_ms);
    return 0;
}
