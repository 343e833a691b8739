// The discovery datagram core: parsing, composing and records, without sockets.
#include "network_scanners/discovery.h"

#include <QBuffer>
#include <QtTest>

using namespace network_scanners::discovery;

namespace {
QString image_base64(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QString::fromLatin1(bytes.toBase64());
}
QString png_base64(const QImage& image) {
    return image_base64(image, "PNG");
}

// A GIF of one 2-colour frame of w x h pixels whose data ends early.
QByteArray gif_header(quint16 w, quint16 h) {
    QByteArray g("GIF89a");
    auto u16 = [&](quint16 v) { g += char(v & 0xff), g += char(v >> 8); };
    u16(w), u16(h);
    g += QByteArray("\x80\x00\x00"
                    "\x00\x00\x00"
                    "\xff\xff\xff",
                    9); // global table
    g += ',';
    u16(0), u16(0), u16(w), u16(h);
    g += QByteArray("\x00\x02\x02\x44\x01\x00;", 7);
    return g;
}
} // namespace

class TstDiscovery : public QObject {
    Q_OBJECT
  private slots:
    void datagram_text_stops_at_zero_byte_data();
    void datagram_text_stops_at_zero_byte();
    void source_ids();
    void rfb_hosts_data();
    void rfb_hosts();
    void rfb_records_data();
    void rfb_records();
    void vjoy_announcements_data();
    void vjoy_announcements();
    void vjoy_record_texts();
    void message_kinds_data();
    void message_kinds();
    void heartbeat_reply_bytes();
    void access_point_side();
    void service_messages_data();
    void service_messages();
    void icons_data();
    void icons();
    void quib_records();
    void reply_targets_data();
    void reply_targets();
    void source_set_bound();
};

void TstDiscovery::datagram_text_stops_at_zero_byte_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("#vjoy-server 1 2 x")
                           << QStringLiteral("#vjoy-server 1 2 x");
    QTest::newRow("zero inside") << QByteArray("#service\0junk", 13) << QStringLiteral("#service");
    QTest::newRow("zero first") << QByteArray("\0#service", 9) << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("high bytes one char each")
        << QByteArray("a\xff") << QString(QStringLiteral("a") + QChar(0xff));
}

void TstDiscovery::datagram_text_stops_at_zero_byte() {
    QFETCH(QByteArray, datagram);
    QFETCH(QString, text);
    QCOMPARE(datagram_text(datagram), text);
}

void TstDiscovery::source_ids() {
    QCOMPARE(source_id(QHostAddress(QStringLiteral("192.168.1.5")), 44000),
             QStringLiteral("udp!192.168.1.5!44000"));
    // A dual-stack socket reports IPv4 peers as mapped addresses; ids stay plain.
    QCOMPARE(source_id(QHostAddress(QStringLiteral("::ffff:10.42.0.7")), 1),
             QStringLiteral("udp!10.42.0.7!1"));
}

void TstDiscovery::rfb_hosts_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("networks");
    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("two of one network")
        << QStringList{QStringLiteral("192.168.1.17"), QStringLiteral("192.168.1.30")}
        << QStringList{QStringLiteral("192.168.1.")};
    QTest::newRow("hotspot and lan")
        << QStringList{QStringLiteral("10.42.0.1"), QStringLiteral("127.0.0.1"),
                       QStringLiteral("192.168.77.4"), QStringLiteral("10.42.0.99")}
        << QStringList{QStringLiteral("10.42.0."), QStringLiteral("192.168.77.")};
    QTest::newRow("other ranges left out")
        << QStringList{QStringLiteral("10.42.1.5"), QStringLiteral("10.0.0.2"),
                       QStringLiteral("172.16.0.1"), QStringLiteral("192.169.0.1"),
                       QStringLiteral("fe80::1")}
        << QStringList();
    QTest::newRow("malformed texts left out")
        << QStringList{QStringLiteral("192.168.1"), QStringLiteral("192.168.300.1"),
                       QStringLiteral("192.168.1.x"), QStringLiteral("192.168.2.3")}
        << QStringList{QStringLiteral("192.168.2.")};
}

void TstDiscovery::rfb_hosts() {
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, networks);
    const QStringList hosts = rfb_scan_hosts(addresses);
    QCOMPARE(hosts.size(), 1 + 254 * networks.size());
    QCOMPARE(hosts.first(), QStringLiteral("127.0.0.1"));
    QCOMPARE(QSet<QString>(hosts.begin(), hosts.end()).size(), hosts.size());
    for (int i = 0; i < networks.size(); ++i) {
        QCOMPARE(hosts[1 + 254 * i], networks[i] + QStringLiteral("1"));
        QCOMPARE(hosts[254 * (i + 1)], networks[i] + QStringLiteral("254"));
    }
}

void TstDiscovery::rfb_records_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("display");
    QTest::newRow("5900") << 5900 << QStringLiteral("0");
    QTest::newRow("5901") << 5901 << QStringLiteral("1");
    QTest::newRow("5923") << 5923 << QStringLiteral("23");
}

void TstDiscovery::rfb_records() {
    QFETCH(int, port);
    QFETCH(QString, display);
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    const QVariantMap r = rfb_record(QStringLiteral("192.168.1.9"), port, icon);
    const QString url = QStringLiteral("rfb://192.168.1.9:") + display;
    QCOMPARE(r.value(QStringLiteral("url")).toString(), url);
    QCOMPARE(r.value(QStringLiteral("host")).toString(), QStringLiteral("192.168.1.9"));
    QCOMPARE(r.value(QStringLiteral("address")).toString(), QStringLiteral("192.168.1.9"));
    QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("RFB Server :") + display);
    QCOMPARE(r.value(QStringLiteral("desc")).toString(), QStringLiteral("RFB Server\nURL: ") + url);
    QCOMPARE(r.value(QStringLiteral("icon")).value<QImage>(), icon);
}

void TstDiscovery::vjoy_announcements_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("counts");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("port");
    QTest::newRow("plain") << QStringLiteral("#vjoy-server 2 44002 pc") << true << 2 << 44002;
    QTest::newRow("letter case and extra spaces")
        << QStringLiteral("#VJOY-Server   3  7000 x") << true << 3 << 7000;
    QTest::newRow("three words") << QStringLiteral("#vjoy-server 2 44002") << true << -1 << -1;
    QTest::newRow("five words") << QStringLiteral("#vjoy-server 2 44002 a b") << true << -1 << -1;
    QTest::newRow("tab is not a separator")
        << QStringLiteral("#vjoy-server 2\t44002 a") << true << -1 << -1;
    QTest::newRow("version not decimal")
        << QStringLiteral("#vjoy-server v2 44002 a") << true << -1 << -1;
    QTest::newRow("port not decimal")
        << QStringLiteral("#vjoy-server 2 0x10 a") << true << -1 << -1;
    QTest::newRow("signed port") << QStringLiteral("#vjoy-server 2 +80 a") << true << -1 << -1;
    QTest::newRow("port 0") << QStringLiteral("#vjoy-server 2 0 a") << true << -1 << -1;
    QTest::newRow("port above 65535")
        << QStringLiteral("#vjoy-server 2 65536 a") << true << -1 << -1;
    QTest::newRow("huge number") << QStringLiteral("#vjoy-server 99999999999999 80 a") << true << -1
                                 << -1;
    QTest::newRow("glued first word") << QStringLiteral("#vjoy-serverX 2 80 a") << true << -1 << -1;
    QTest::newRow("other text") << QStringLiteral("vjoy-server 2 80 a") << false << -1 << -1;
    QTest::newRow("empty") << QString() << false << -1 << -1;
}

void TstDiscovery::vjoy_announcements() {
    QFETCH(QString, text);
    QFETCH(bool, counts);
    QFETCH(int, version);
    QFETCH(int, port);
    QCOMPARE(is_vjoy_announcement(text), counts);
    const auto a = parse_vjoy_announcement(text);
    QCOMPARE(a.has_value(), version >= 0);
    if (a) {
        QCOMPARE(a->version, version);
        QCOMPARE(a->tcp_port, port);
    }
}

void TstDiscovery::vjoy_record_texts() {
    const QVariantMap r = vjoy_record(QStringLiteral("10.42.0.3"), {2, 44002}, QImage());
    QCOMPARE(r.value(QStringLiteral("url")).toString(), QStringLiteral("vjoy://10.42.0.3:44002"));
    QCOMPARE(r.value(QStringLiteral("host")).toString(), QStringLiteral("10.42.0.3"));
    QCOMPARE(r.value(QStringLiteral("address")).toString(), QStringLiteral("10.42.0.3"));
    QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("vJoy Server"));
    QCOMPARE(r.value(QStringLiteral("desc")).toString(),
             QStringLiteral(
                 "vJoy Server\n10.42.0.3:44002\nProtocol version: 2\nURL: vjoy://10.42.0.3:44002"));
}

void TstDiscovery::message_kinds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("heartbeat");
    QTest::addColumn<bool>("service");
    QTest::newRow("heartbeat") << QStringLiteral("#quibhost-ap.hb") << true << false;
    QTest::newRow("heartbeat with more")
        << QStringLiteral("#QuibHost-AP.HB 1 22000") << true << false;
    QTest::newRow("service") << QStringLiteral("#service\ndesc: x") << false << true;
    QTest::newRow("service any case") << QStringLiteral("#SERVICE_info") << false << true;
    QTest::newRow("short heartbeat") << QStringLiteral("#quibhost-ap") << false << false;
    QTest::newRow("leading blank") << QStringLiteral(" #service") << false << false;
}

void TstDiscovery::message_kinds() {
    QFETCH(QString, text);
    QFETCH(bool, heartbeat);
    QFETCH(bool, service);
    QCOMPARE(is_heartbeat(text), heartbeat);
    QCOMPARE(is_service_message(text), service);
}

void TstDiscovery::heartbeat_reply_bytes() {
    const QList<QByteArray> reply = heartbeat_reply();
    QCOMPARE(reply.size(), 2);
    QCOMPARE(reply[0].size(), 22);
    QCOMPARE(reply[0], QByteArray("#service_info_request\0", 22));
    QCOMPARE(reply[1], QByteArray("\x00\x01", 2));
}

void TstDiscovery::access_point_side() {
    // What an access point sends is what the scanner reads.
    QVERIFY(is_heartbeat(datagram_text(heartbeat())));
    const QList<QByteArray> request = heartbeat_reply();
    QVERIFY(is_service_info_request(request[0]));
    QVERIFY(is_service_info_request(request[1]));
    QVERIFY(!is_service_info_request(QByteArray("#service_info_request")));
    QVERIFY(!is_service_info_request(heartbeat()));
    const QByteArray message =
        service_message(QStringLiteral("ap-1"), QStringLiteral("Living\nroom"), "aWNvbg==");
    QCOMPARE(message, QByteArray("#service_info\nhost: ap-1\ndesc: Living room\nicon: aWNvbg==\n"));
    const QString text = datagram_text(message);
    QVERIFY(is_service_message(text));
    const ServiceInfo info = parse_service_message(text);
    QCOMPARE(info.host, QStringLiteral("ap-1"));
    QCOMPARE(info.desc, QStringLiteral("Living room"));
    QCOMPARE(info.icon_base64, QStringLiteral("aWNvbg=="));
    const ServiceInfo plain = parse_service_message(
        datagram_text(service_message(QStringLiteral("h"), QStringLiteral("d"), {})));
    QVERIFY(!plain.has_icon);
}

void TstDiscovery::service_messages_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("has_host");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("icon");
    QTest::newRow("desc only") << QStringLiteral("#service\ndesc: Living room lights")
                               << QStringLiteral("Unknown") << false
                               << QStringLiteral("Living room lights") << QString();
    QTest::newRow("all fields, blanks and tabs")
        << QStringLiteral(
               "#service info\n  host:\tkitchen-pi\ndesc:  Oven  panel \nicon: QUJD\nother: x")
        << QStringLiteral("kitchen-pi") << true << QStringLiteral("Oven  panel ")
        << QStringLiteral("QUJD");
    QTest::newRow("empty values skipped")
        << QStringLiteral("#service\nhost:\ndesc:   \nicon:") << QStringLiteral("Unknown") << false
        << QStringLiteral("No description") << QString();
    QTest::newRow("field name must match exactly")
        << QStringLiteral("#service\nHost: a\ndesc b\n desc:x") << QStringLiteral("Unknown")
        << false << QStringLiteral("No description") << QString();
    QTest::newRow("the #service line is not a field")
        << QStringLiteral("#service desc: first\ndesc: second") << QStringLiteral("Unknown")
        << false << QStringLiteral("second") << QString();
}

void TstDiscovery::service_messages() {
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(bool, has_host);
    QFETCH(QString, desc);
    QFETCH(QString, icon);
    const ServiceInfo info = parse_service_message(text);
    QCOMPARE(info.host, host);
    QCOMPARE(info.has_host, has_host);
    QCOMPARE(info.desc, desc);
    QCOMPARE(info.has_icon, !icon.isEmpty());
    QCOMPARE(info.icon_base64, icon);
}

void TstDiscovery::icons_data() {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    auto sized = [](int w, int h) {
        QImage i(w, h, QImage::Format_Mono);
        i.fill(0);
        return png_base64(i);
    };
    QTest::addColumn<QString>("base64");
    QTest::addColumn<QSize>("size"); // invalid: does not decode
    QTest::newRow("png") << png_base64(image) << QSize(3, 2);
    QString wrapped = png_base64(image);
    wrapped.insert(8, QStringLiteral("\n "));
    QTest::newRow("png with line break") << wrapped << QSize(3, 2);
    QTest::newRow("bad padding") << QStringLiteral("A===") << QSize();
    QTest::newRow("bad length") << QStringLiteral("QUJ") << QSize();
    QTest::newRow("not a png") << QStringLiteral("R0lGODlhAQABAAAAACw=") << QSize();
    QTest::newRow("truncated png") << png_base64(image).left(40) << QSize();
    QTest::newRow("largest") << sized(MAX_ICON_SIZE, MAX_ICON_SIZE)
                             << QSize(MAX_ICON_SIZE, MAX_ICON_SIZE);
    QTest::newRow("too wide") << sized(MAX_ICON_SIZE + 1, 1) << QSize();
    QTest::newRow("too tall") << sized(1, MAX_ICON_SIZE + 1) << QSize();
    // A few kilobytes that would decode to 100 MB of pixels.
    QTest::newRow("huge") << sized(5000, 5000) << QSize();
    // Other formats are refused, small or not: no format is guessed from the bytes.
    QTest::newRow("gif, tall") << QString::fromLatin1(gif_header(1, 6400).toBase64()) << QSize();
    QTest::newRow("gif, small") << QString::fromLatin1(gif_header(4, 4).toBase64()) << QSize();
    QTest::newRow("bmp, small") << image_base64(image, "BMP") << QSize();
    QTest::newRow("bmp, tall") << image_base64(QImage(1, 300, QImage::Format_RGB32), "BMP")
                               << QSize();
    QTest::newRow("png signature, then a bmp")
        << QString::fromLatin1(QByteArray::fromBase64(image_base64(image, "BMP").toLatin1())
                                   .prepend("\x89PNG\r\n\x1a\n")
                                   .toBase64())
        << QSize();
}

void TstDiscovery::icons() {
    QFETCH(QString, base64);
    QFETCH(QSize, size);
    QVERIFY(base64.size() < 65000); // fits one datagram
    const auto icon = decode_icon(base64);
    QCOMPARE(icon.has_value(), size.isValid());
    if (icon)
        QCOMPARE(icon->size(), size);
}

void TstDiscovery::quib_records() {
    ServiceInfo info = parse_service_message(QStringLiteral("#service\ndesc: Panel"));
    QVariantMap r = quib_ap_record(QStringLiteral("192.168.5.5"), 40123, info, QImage());
    QCOMPARE(r.value(QStringLiteral("url")).toString(), QStringLiteral("quib://192.168.5.5:40123"));
    QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("Panel"));
    QCOMPARE(r.value(QStringLiteral("desc")).toString(),
             QStringLiteral("Panel\nQuibHost Access Point\nquib://192.168.5.5:40123"));
    QCOMPARE(r.value(QStringLiteral("host")).toString(), QStringLiteral("192.168.5.5"));
    QVERIFY(r.contains(QStringLiteral("icon")));
    QVERIFY(r.value(QStringLiteral("icon")).isNull());

    info = parse_service_message(QStringLiteral("#service\nhost: garage\ndesc: Door"));
    r = quib_ap_record(QStringLiteral("192.168.5.6"), 1, info, QImage());
    QCOMPARE(r.value(QStringLiteral("host")).toString(), QStringLiteral("garage"));
    QCOMPARE(r.value(QStringLiteral("address")).toString(), QStringLiteral("192.168.5.6"));
}

void TstDiscovery::reply_targets_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("allowed");
    // The device: 192.168.77.5/24, 10.42.0.1/30 and loopback; scanners on 44000 and 44001.
    QTest::newRow("host of a local network") << QStringLiteral("192.168.77.9") << 40000 << true;
    QTest::newRow("host of the other network") << QStringLiteral("10.42.0.2") << 40000 << true;
    QTest::newRow("mapped host") << QStringLiteral("::ffff:192.168.77.9") << 40000 << true;
    QTest::newRow("loopback, other port") << QStringLiteral("127.0.0.1") << 1 << true;
    QTest::newRow("own address, other port") << QStringLiteral("192.168.77.5") << 40000 << true;
    QTest::newRow("off every network") << QStringLiteral("192.0.2.7") << 40000 << false;
    QTest::newRow("next network") << QStringLiteral("192.168.78.9") << 40000 << false;
    QTest::newRow("just past a /30") << QStringLiteral("10.42.0.4") << 40000 << false;
    QTest::newRow("own address, scanner port") << QStringLiteral("192.168.77.5") << 44000 << false;
    QTest::newRow("own address, other scanner's port")
        << QStringLiteral("192.168.77.5") << 44001 << false;
    QTest::newRow("loopback, scanner port") << QStringLiteral("127.0.0.1") << 44000 << false;
    QTest::newRow("other loopback address, scanner port")
        << QStringLiteral("127.0.0.2") << 44001 << false;
    QTest::newRow("mapped loopback, scanner port")
        << QStringLiteral("::ffff:127.0.0.1") << 44000 << false;
    QTest::newRow("port 0") << QStringLiteral("192.168.77.9") << 0 << false;
    QTest::newRow("limited broadcast") << QStringLiteral("255.255.255.255") << 40000 << false;
    QTest::newRow("local network broadcast") << QStringLiteral("192.168.77.255") << 40000 << false;
    QTest::newRow("local network address") << QStringLiteral("192.168.77.0") << 40000 << false;
    QTest::newRow("/30 broadcast") << QStringLiteral("10.42.0.3") << 40000 << false;
    QTest::newRow("multicast") << QStringLiteral("224.0.0.1") << 40000 << false;
    QTest::newRow("multicast high") << QStringLiteral("239.255.255.250") << 1900 << false;
    QTest::newRow("unspecified") << QStringLiteral("0.0.0.0") << 40000 << false;
    QTest::newRow("this network") << QStringLiteral("0.1.2.3") << 40000 << false;
    QTest::newRow("ipv6") << QStringLiteral("fe80::1") << 40000 << false;
}

void TstDiscovery::reply_targets() {
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, allowed);
    auto network = [](const char* ip, int prefix) {
        QNetworkAddressEntry e;
        e.setIp(QHostAddress(QString::fromLatin1(ip)));
        e.setPrefixLength(prefix);
        return e;
    };
    QList<QNetworkAddressEntry> networks{network("192.168.77.5", 24), network("10.42.0.1", 30),
                                         network("127.0.0.1", 8)};
    networks[0].setBroadcast(QHostAddress(QStringLiteral("192.168.77.255")));
    const QList<quint16> own_ports{44000, 44001};
    QCOMPARE(is_reply_target_allowed(QHostAddress(address), quint16(port), networks, own_ports),
             allowed);
    // Without any local network nobody is answered.
    QVERIFY(!is_reply_target_allowed(QHostAddress(address), quint16(port), {}, own_ports));
}

void TstDiscovery::source_set_bound() {
    SourceSet set(3);
    QVERIFY(set.insert(QStringLiteral("a")));
    QVERIFY(set.insert(QStringLiteral("b")));
    QVERIFY(set.insert(QStringLiteral("c")));
    QVERIFY(set.insert(QStringLiteral("a"))); // known already
    QVERIFY(!set.insert(QStringLiteral("d")));
    QVERIFY(!set.contains(QStringLiteral("d")));
    QCOMPARE(set.size(), 3);
    QCOMPARE(SourceSet().bound(), MAX_KNOWN_SOURCES);
}

QTEST_MAIN(TstDiscovery)
#include "tst_discovery.moc"
