#pragma once

#include "joystick_state.h"

#include <QByteArray>
#include <QList>
#include <QObject>

namespace vjoyctrl {

constexpr char PACKET_TYPE_UPDATE = 10;

// The update datagram: type byte, client id, then (only when a controller is not
// idle) the controller mask and the segments of the active controllers.
namespace packet {
QByteArray encode_uint16(int value);
// Sign-magnitude: bit 7 is the sign, bits 0..6 the low bits of the magnitude.
char encode_int7(int value);
// Clamp to -1..1, times 127, truncated toward zero; NaN gives 0.
int scale_axis(double value);
QByteArray create_axis_segment(const JoystickState& state);
QByteArray create_button_segment(const JoystickState& state);
// Axis segment then button segment, or empty for an idle controller.
QByteArray create_controller_segment(const JoystickState& state);
// states[i] is controller i + 1; a null entry (or a missing one) is idle. At most
// the first 16 entries count.
QByteArray create_packet(int client_id, const QList<const JoystickState*>& states);
} // namespace packet

class VjoyController;

// The stateless packet builder, a child "update_packet" of the client module.
class UpdatePacket : public QObject {
    Q_OBJECT
public:
    explicit UpdatePacket(QObject* parent = nullptr);
    QByteArray create_packet(int client_id, const QList<VjoyController*>& controllers) const;
};

} // namespace vjoyctrl
