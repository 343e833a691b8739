#pragma once

#include "platform/func_ref.h"
#include "platform/node.h"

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

// Registers the scheme "quib" when it enters the tree; opening a URL spawns a
// quib host that opens its interface toward that access point. It keeps the
// host names the network scanner reports for quib URLs, so the host can name
// its access point when it asks the user.
class UrlHandler : public QObject, public platform::Node {
    Q_OBJECT
  public:
    static constexpr int MAX_KNOWN_NAMES = 256;

    UrlHandler();
    ~UrlHandler() override;

    void ready() override;
    void open(const QString& url);
    QString known_name(const QString& url) const { return mNames.value(url); }

  public slots:
    void _on_service_discovered(const QVariantMap& record);

  private:
    void watch_scanner();

    platform::FuncRef mOpenFunc;
    QHash<QString, QString> mNames;
};

} // namespace quib_host
