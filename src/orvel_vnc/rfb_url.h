#pragma once

#include <QString>

namespace orvel_vnc {

// What opening an "rfb" URL asks for.
struct RfbUrl {
    enum class Action { Ignore, ShowDialog, Connect };
    Action action = Action::Ignore;
    QString address;
    int port = 0;
};

constexpr int RFB_BASE_PORT = 5900;

// "rfb" alone shows the open-connection dialog; "rfb://" followed by
// [address][:display] or [address][::port] connects (address "localhost",
// port 5900 by default); an address in brackets ("[::1]") is taken whole, so
// IPv6 literals keep their colons. Anything else is ignored.
RfbUrl parse_rfb_url(const QString& url);

// The leading decimal digits of a text as a number (no digits: 0), kept
// within 0 .. 65535 + RFB_BASE_PORT.
int url_number(const QString& text);

} // namespace orvel_vnc
