#pragma once

#include "osc_targets.h"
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
// "osc" alone spawns one without a target, for its screen to set. When it
// enters the tree (at start-up) it spawns a module for each saved target.
class OscSchemeHandler : public tuvi::SchemeHandler {
    Q_OBJECT
  public:
    OscSchemeHandler();
    void ready() override;
    void open(const QString& url) override;

  private:
    void open_target(const QString& host, int port, int listen_port,
                     const OscTarget* saved = nullptr);
};

} // namespace osc_io_ports
