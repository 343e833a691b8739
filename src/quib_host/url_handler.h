#pragma once

#include "tuvi/scheme_handler.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quib_host {

// "quib://ADDRESS:UDP_PORT" taken apart (an IPv6 address in brackets).
struct QuibUrl {
    QString address;
    int port = 0;
};
std::optional<QuibUrl> parse_quib_url(const QString& url);

// The scheme "quib": opening a URL spawns a
// quib host that opens its interface toward that access point. It keeps the
// host names the network scanner reports for quib URLs, so the host can name
// its access point when it asks the user.
class UrlHandler : public tuvi::SchemeHandler {
    Q_OBJECT
  public:
    static constexpr int MAX_KNOWN_NAMES = 256;

    UrlHandler();

    void ready() override;
    void open(const QString& url) override;
    QString known_name(const QString& url) const { return mNames.value(url); }

  public slots:
    void _on_service_discovered(const QVariantMap& record);

  private:
    void watch_scanner();

    QHash<QString, QString> mNames;
};

} // namespace quib_host
