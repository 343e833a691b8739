#pragma once

#include <QString>

namespace vjoyctrl {

// One control line from the server, split into its words with hd/tl. Missing
// words are empty; words beyond the listed ones are dropped.
struct ControlMessage {
    enum class Type { Other, Init, VjoyConfig, VjoyStatus };
    Type type = Type::Other;
    // init: host name, UDP port, client id. vjoy_config: id, property, value.
    // vjoy_status: id, status word.
    QString words[3];
};

ControlMessage parse_control_message(const QString& line);

} // namespace vjoyctrl
