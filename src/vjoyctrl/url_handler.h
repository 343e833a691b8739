#pragma once

#include "tuvi/scheme_handler.h"

#include <QObject>
#include <QString>

namespace vjoyctrl {

// What opening a "vjoy" URL asks for.
struct VjoyUrl {
    enum class Action { Ignore, ShowDialog, Connect };
    Action action = Action::Ignore;
    QString address;
    int port = 0;
};

constexpr int DEFAULT_SERVER_PORT = 6000;

// "vjoy" shows the dialog; "vjoy://[address][:port]" connects (address
// "localhost" and port 6000 by default; a port that is not a number gives 0);
// anything else is ignored.
VjoyUrl parse_vjoy_url(const QString& url);

// The scheme "vjoy": opening a URL spawns a vJoy client module.
class UrlHandler : public tuvi::SchemeHandler {
    Q_OBJECT
public:
    UrlHandler();

    void open(const QString& url) override;
};

} // namespace vjoyctrl
