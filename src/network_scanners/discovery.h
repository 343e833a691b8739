#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QNetworkAddressEntry>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>

// Discovery datagrams and service info records, apart from any socket: the
// scanners feed received bytes here and send what comes back.
namespace network_scanners::discovery {

constexpr quint16 QUIB_AP_PORT = 44000;
constexpr quint16 VJOY_SERVER_PORT = 44001;
constexpr int RFB_FIRST_PORT = 5900;

// Sources remembered per scanner and scan; datagrams of further new sources are
// ignored until the next scan.
constexpr int MAX_KNOWN_SOURCES = 1024;
// Datagrams handled per read tick; the rest wait for the next tick.
constexpr int MAX_DATAGRAMS_PER_TICK = 256;

// A datagram as text: one character per byte, up to the first zero byte.
QString datagram_text(const QByteArray& datagram);
// The text form of an address; IPv4-mapped IPv6 addresses as plain IPv4.
QString address_text(const QHostAddress& address);
// "udp!" address "!" port.
QString source_id(const QHostAddress& address, quint16 port);

// A set of source ids that stops growing at its bound.
class SourceSet {
  public:
    explicit SourceSet(int bound = MAX_KNOWN_SOURCES) : mBound(bound) {}
    bool contains(const QString& id) const { return mIds.contains(id); }
    // False when the set is full and id is not in it.
    bool insert(const QString& id);
    int size() const { return int(mIds.size()); }
    int bound() const { return mBound; }

  private:
    int mBound;
    QSet<QString> mIds;
};

// True when a heartbeat from this source may be answered: a port other than 0
// and an IPv4 unicast host address inside one of the given local networks (not
// that network's own address or broadcast, not broadcast, multicast or in
// 0.0.0.0/8), unless it is one of the device's own addresses (any loopback
// address included) with one of own_ports, the ports the scanners listen on.
bool is_reply_target_allowed(const QHostAddress& address, quint16 port,
                             const QList<QNetworkAddressEntry>& networks,
                             const QList<quint16>& own_ports);

// RFB probing.
// 127.0.0.1, then hosts 1..254 of every network (first three numbers) of the
// local IPv4 addresses beginning with "10.42.0." or "192.168.", each network once.
QStringList rfb_scan_hosts(const QStringList& local_addresses);
QVariantMap rfb_record(const QString& address, int port, const QImage& icon);

// vJoy server announcements.
struct VjoyAnnouncement {
    int version = 0;
    int tcp_port = 0;
};
// Begins with "#vjoy-server" in any letter case.
bool is_vjoy_announcement(const QString& text);
// Exactly four space-separated words: "#vjoy-server", version, TCP port, unused.
// The version must be a decimal number, the port a decimal number from 1 to 65535.
std::optional<VjoyAnnouncement> parse_vjoy_announcement(const QString& text);
QVariantMap vjoy_record(const QString& address, const VjoyAnnouncement& announcement,
                        const QImage& icon);

// Quib access points.
bool is_heartbeat(const QString& text);
bool is_service_message(const QString& text);
// The two datagrams that answer a heartbeat.
QList<QByteArray> heartbeat_reply();
// What an access point sends: its heartbeat, and the service message that
// answers a service info request (one of the datagrams of heartbeat_reply()).
QByteArray heartbeat();
bool is_service_info_request(const QByteArray& datagram);
// "#service_info" and the lines "host: ", "desc: " and, when icon_base64 is not
// empty, "icon: "; line feeds and NULs inside the values become blanks, and
// the text goes as Latin-1, one byte per character, as scanners read it.
QByteArray service_message(const QString& host, const QString& desc, const QByteArray& icon_base64);

struct ServiceInfo {
    QString host = QStringLiteral("Unknown");
    QString desc = QStringLiteral("No description");
    bool has_host = false;
    bool has_icon = false;
    QString icon_base64;
};
ServiceInfo parse_service_message(const QString& text);
// Largest icon width and height taken from a service message; a small datagram
// can hold a PNG of huge dimensions, and records are kept.
constexpr int MAX_ICON_SIZE = 256;
// A PNG image from base64 text, or nullopt when either step fails, the bytes
// are not PNG (no other format is tried) or the image, as its header gives it
// and as decoded, is larger than MAX_ICON_SIZE either way.
std::optional<QImage> decode_icon(const QString& base64);
// "host" is the announced host name, or the source address when none was given.
QVariantMap quib_ap_record(const QString& address, quint16 port, const ServiceInfo& info,
                           const QImage& icon);

} // namespace network_scanners::discovery
