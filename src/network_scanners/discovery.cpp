#include "discovery.h"

#include "rlib/rlib.h"

#include <QBuffer>
#include <QImageReader>

namespace network_scanners::discovery {

namespace {

QVariant icon_value(const QImage& icon) {
    return icon.isNull() ? QVariant() : QVariant(icon);
}

bool begins_with(const QString& text, QLatin1String prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// A decimal number of ASCII digits only, within int range.
std::optional<int> decimal(const QString& word) {
    if (word.isEmpty() || word.size() > 9)
        return std::nullopt;
    int value = 0;
    for (QChar c : word) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

QString datagram_text(const QByteArray& datagram) {
    const qsizetype zero = datagram.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? datagram : datagram.left(zero));
}

QString address_text(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

QString source_id(const QHostAddress& address, quint16 port) {
    return QStringLiteral("udp!") + address_text(address) + QLatin1Char('!') +
           QString::number(port);
}

bool SourceSet::insert(const QString& id) {
    if (mIds.contains(id))
        return true;
    if (mIds.size() >= mBound)
        return false;
    mIds.insert(id);
    return true;
}

bool is_reply_target_allowed(const QHostAddress& address, quint16 port,
                             const QList<QNetworkAddressEntry>& networks,
                             const QList<quint16>& own_ports) {
    if (port == 0 || address.isNull())
        return false;
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok)
        return false; // the scanners listen on IPv4 only
    const QHostAddress a(v4);
    if (a.isBroadcast() || a.isMulticast() || (v4 >> 24) == 0)
        return false;
    bool inside = false;
    bool own = (v4 >> 24) == 127;
    for (const QNetworkAddressEntry& n : networks) {
        bool nok = false;
        const quint32 ip = n.ip().toIPv4Address(&nok);
        const int prefix = n.prefixLength();
        if (!nok || prefix < 0 || prefix > 32)
            continue;
        own = own || ip == v4;
        bool bok = false;
        if (n.broadcast().toIPv4Address(&bok) == v4 && bok)
            return false;
        const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
        if ((v4 & mask) != (ip & mask))
            continue;
        // On a network with room for hosts, its first and last addresses are none.
        const quint32 host = v4 & ~mask;
        if (prefix <= 30 && (host == 0 || host == ~mask))
            return false;
        inside = true;
    }
    return inside && !(own && own_ports.contains(port));
}

QStringList rfb_scan_hosts(const QStringList& local_addresses) {
    QStringList hosts{QStringLiteral("127.0.0.1")};
    QStringList networks;
    for (const QString& text : local_addresses) {
        if (!text.startsWith(QLatin1String("10.42.0.")) &&
            !text.startsWith(QLatin1String("192.168.")))
            continue;
        QHostAddress address;
        // Exact dotted text only ("192.168.1" would parse as 192.168.0.1).
        if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol ||
            address.toString() != text)
            continue;
        const quint32 v4 = address.toIPv4Address();
        const QString network =
            QStringLiteral("%1.%2.%3.").arg(v4 >> 24).arg((v4 >> 16) & 0xff).arg((v4 >> 8) & 0xff);
        if (!networks.contains(network))
            networks << network;
    }
    for (const QString& network : std::as_const(networks))
        for (int host = 1; host <= 254; ++host)
            hosts << network + QString::number(host);
    return hosts;
}

QVariantMap rfb_record(const QString& address, int port, const QImage& icon) {
    const QString display = QString::number(port - RFB_FIRST_PORT);
    const QString url = QStringLiteral("rfb://") + address + QLatin1Char(':') + display;
    return {
        {QStringLiteral("url"), url},
        {QStringLiteral("host"), address},
        {QStringLiteral("address"), address},
        {QStringLiteral("name"), QStringLiteral("RFB Server :") + display},
        {QStringLiteral("desc"),
         rlib::join_array({QStringLiteral("RFB Server"), QStringLiteral("URL: ") + url},
                          QStringLiteral("\n"))},
        {QStringLiteral("icon"), icon_value(icon)},
    };
}

bool is_vjoy_announcement(const QString& text) {
    return begins_with(text, QLatin1String("#vjoy-server"));
}

std::optional<VjoyAnnouncement> parse_vjoy_announcement(const QString& text) {
    if (!is_vjoy_announcement(text))
        return std::nullopt;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 4 ||
        words[0].compare(QLatin1String("#vjoy-server"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const auto version = decimal(words[1]);
    const auto port = decimal(words[2]);
    if (!version || !port || *port < 1 || *port > 65535)
        return std::nullopt;
    return VjoyAnnouncement{*version, *port};
}

QVariantMap vjoy_record(const QString& address, const VjoyAnnouncement& a, const QImage& icon) {
    const QString endpoint = address + QLatin1Char(':') + QString::number(a.tcp_port);
    const QString url = QStringLiteral("vjoy://") + endpoint;
    return {
        {QStringLiteral("url"), url},
        {QStringLiteral("host"), address},
        {QStringLiteral("address"), address},
        {QStringLiteral("name"), QStringLiteral("vJoy Server")},
        {QStringLiteral("desc"),
         rlib::join_array({QStringLiteral("vJoy Server"), endpoint,
                           QStringLiteral("Protocol version: ") + QString::number(a.version),
                           QStringLiteral("URL: ") + url},
                          QStringLiteral("\n"))},
        {QStringLiteral("icon"), icon_value(icon)},
    };
}

bool is_heartbeat(const QString& text) {
    return begins_with(text, QLatin1String("#quibhost-ap.hb"));
}

bool is_service_message(const QString& text) {
    return begins_with(text, QLatin1String("#service"));
}

QList<QByteArray> heartbeat_reply() {
    return {QByteArray("#service_info_request", 22), QByteArray("\x00\x01", 2)};
}

QByteArray heartbeat() {
    return QByteArray("#quibhost-ap.hb", 16);
}

bool is_service_info_request(const QByteArray& datagram) {
    const QList<QByteArray> forms = heartbeat_reply();
    return forms.contains(datagram);
}

QByteArray service_message(const QString& host, const QString& desc,
                           const QByteArray& icon_base64) {
    auto line = [](const char* name, const QString& value) {
        QString v = value;
        v.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar(0), QLatin1Char(' '));
        return QByteArray(name) + v.toLatin1() + '\n';
    };
    QByteArray out = "#service_info\n";
    out += line("host: ", host);
    out += line("desc: ", desc);
    if (!icon_base64.isEmpty())
        out += "icon: " + icon_base64 + '\n';
    return out;
}

ServiceInfo parse_service_message(const QString& text) {
    ServiceInfo info;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString name = rlib::hd(line);
        const QString value = rlib::tl(line);
        if (name.isEmpty() || value.isEmpty())
            continue;
        if (name == QLatin1String("host:")) {
            info.host = value;
            info.has_host = true;
        } else if (name == QLatin1String("desc:")) {
            info.desc = value;
        } else if (name == QLatin1String("icon:")) {
            info.icon_base64 = value;
            info.has_icon = true;
        }
    }
    return info;
}

std::optional<QImage> decode_icon(const QString& base64) {
    static const QByteArray png_signature("\x89PNG\r\n\x1a\n", 8);
    const std::optional<QByteArray> bytes = rlib::base64_decode(base64);
    if (!bytes || !bytes->startsWith(png_signature))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(*bytes);
    QImageReader reader(&buffer, "png");
    // The PNG handler or nothing: a reader that may guess sees other formats.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const auto fits = [](QSize size) {
        return size.isValid() && !size.isEmpty() && size.width() <= MAX_ICON_SIZE &&
               size.height() <= MAX_ICON_SIZE;
    };
    if (!fits(reader.size())) // from the header, before any pixel is decoded
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull() || !fits(image.size()))
        return std::nullopt;
    return image;
}

QVariantMap quib_ap_record(const QString& address, quint16 port, const ServiceInfo& info,
                           const QImage& icon) {
    const QString url =
        QStringLiteral("quib://") + address + QLatin1Char(':') + QString::number(port);
    return {
        {QStringLiteral("url"), url},
        {QStringLiteral("host"), info.has_host ? info.host : address},
        // The connector matches services of one machine by it.
        {QStringLiteral("address"), address},
        {QStringLiteral("name"), info.desc},
        {QStringLiteral("desc"),
         rlib::join_array({info.desc, QStringLiteral("QuibHost Access Point"), url},
                          QStringLiteral("\n"))},
        {QStringLiteral("icon"), icon_value(icon)},
    };
}

} // namespace network_scanners::discovery
