#pragma once

#include "tuvi/scheme_handler.h"

namespace orvel_vnc {

// The scheme "rfb": opening a URL spawns a VNC module ("rfb_client" for the
// bare scheme, `orvel_vnc` to connect).
class UrlHandler : public tuvi::SchemeHandler {
    Q_OBJECT
  public:
    UrlHandler();

    void open(const QString& url) override;
};

} // namespace orvel_vnc
