#pragma once

#include "tuvi/scheme_handler.h"

#include <QString>
#include <optional>

namespace osc_io_ports {

// What an "osc" URL names: "osc://HOST:PORT[?listen=N]".
struct OscUrl {
    QString host;
    int port = 0;
    int listen_port = 0; // 0: a free port
};
std::optional<OscUrl> parse_osc_url(const QString& url);

// The scheme "osc": opening a URL spawns an OSC ports module for its target;
// "osc" alone spawns one without a target, for its screen to set.
class OscSchemeHandler : public tuvi::SchemeHandler {
    Q_OBJECT
  public:
    OscSchemeHandler();
    void open(const QString& url) override;
};

} // namespace osc_io_ports
