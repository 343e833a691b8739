#include "control_message.h"

#include "rlib/rlib.h"

namespace vjoyctrl {

ControlMessage parse_control_message(const QString& line) {
    ControlMessage msg;
    const QString type = rlib::hd(line);
    int count = 0;
    if (type == QLatin1String("init")) {
        msg.type = ControlMessage::Type::Init;
        count = 3;
    } else if (type == QLatin1String("vjoy_config")) {
        msg.type = ControlMessage::Type::VjoyConfig;
        count = 3;
    } else if (type == QLatin1String("vjoy_status")) {
        msg.type = ControlMessage::Type::VjoyStatus;
        count = 2;
    } else {
        return msg;
    }
    QString rest = rlib::tl(line);
    for (int i = 0; i < count; ++i) {
        msg.words[i] = rlib::hd(rest);
        rest = rlib::tl(rest);
    }
    return msg;
}

} // namespace vjoyctrl
