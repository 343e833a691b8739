#include "update_packet.h"

#include "vjoy_controller.h"

#include "rlib/rlib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vjoyctrl {

namespace packet {

namespace {
constexpr char LIST_TERMINATOR = char(0xFF);
constexpr int BITMAP_FORM_MIN_PRESSED = 16;
} // namespace

QByteArray encode_uint16(int value) { return rlib::encode_uint16(value); }

char encode_int7(int value) {
    const int magnitude = std::abs(value) & 0x7F;
    return char(value < 0 ? magnitude | 0x80 : magnitude);
}

int scale_axis(double value) {
    if (std::isnan(value))
        return 0;
    return int(std::trunc(std::clamp(value, -1.0, 1.0) * 127.0));
}

QByteArray create_axis_segment(const JoystickState& state) {
    QByteArray out(1, '\0');
    quint8 mask = 0;
    for (int i = 0; i < NUM_AXES; ++i) {
        const int scaled = scale_axis(state.axes[i]);
        if (scaled == 0)
            continue;
        mask |= quint8(1u << i);
        out.append(encode_int7(scaled));
    }
    out[0] = char(mask);
    return out;
}

QByteArray create_button_segment(const JoystickState& state) {
    const auto pressed = std::count(state.buttons.begin(), state.buttons.end(), true);
    QByteArray out;
    if (pressed < BITMAP_FORM_MIN_PRESSED) {
        out = encode_uint16(0);
        for (int i = 0; i < NUM_BUTTONS; ++i)
            if (state.buttons[i])
                out.append(char(i));
        out.append(LIST_TERMINATOR);
        return out;
    }
    int group_mask = 0;
    QByteArray groups;
    for (int g = 0; g < NUM_BUTTONS / 8; ++g) {
        quint8 bits = 0;
        for (int b = 0; b < 8; ++b)
            if (state.buttons[8 * g + b])
                bits |= quint8(1u << b);
        if (bits) {
            group_mask |= 1 << g;
            groups.append(char(bits));
        }
    }
    return encode_uint16(group_mask) + groups;
}

QByteArray create_controller_segment(const JoystickState& state) {
    const QByteArray axes = create_axis_segment(state);
    const QByteArray buttons = create_button_segment(state);
    static const QByteArray IDLE_BUTTONS("\x00\x00\xFF", 3);
    if (axes.size() == 1 && axes[0] == '\0' && buttons == IDLE_BUTTONS)
        return {};
    return axes + buttons;
}

QByteArray create_packet(int client_id, const QList<const JoystickState*>& states) {
    QByteArray out(1, PACKET_TYPE_UPDATE);
    out += encode_uint16(client_id);
    int mask = 0;
    QByteArray segments;
    const qsizetype n = std::min<qsizetype>(states.size(), NUM_CONTROLLERS);
    for (qsizetype i = 0; i < n; ++i) {
        if (!states[i])
            continue;
        const QByteArray segment = create_controller_segment(*states[i]);
        if (segment.isEmpty())
            continue;
        mask |= 1 << i;
        segments += segment;
    }
    if (mask)
        out += encode_uint16(mask) + segments;
    return out;
}

} // namespace packet

UpdatePacket::UpdatePacket(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("update_packet"));
}

QByteArray UpdatePacket::create_packet(int client_id, const QList<VjoyController*>& controllers) const {
    QList<const JoystickState*> states;
    states.reserve(controllers.size());
    for (const VjoyController* c : controllers)
        states.append(c ? &c->get_state() : nullptr);
    return packet::create_packet(client_id, states);
}

} // namespace vjoyctrl
