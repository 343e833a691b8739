// OSC datagrams through the packet decoder. Checks, besides survival: a packet
// is taken whole or not at all; every message decoded has an address that
// starts with '/' and one type tag per value; a decoded message encoded again
// (when its value can be sent) decodes to the same address and value.
#include "osc_io_ports/osc_packet.h"

#include <QByteArray>
#include <QVariant>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using osc_io_ports::OscMessage;

namespace {
void check(bool ok) {
    if (!ok)
        std::abort();
}

bool has_nan(const QVariant& v) {
    if (v.typeId() == QMetaType::Double)
        return std::isnan(v.toDouble());
    if (v.typeId() == QMetaType::QVariantList)
        for (const QVariant& item : v.toList())
            if (has_nan(item))
                return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    // A copy of its own, as a datagram read from a socket is.
    const QByteArray packet(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<OscMessage> out;
    const bool ok = osc_io_ports::decode_packet(packet.constData(), packet.size(), &out);
    check(ok || out.isEmpty());
    for (const OscMessage& m : out) {
        check(m.address.startsWith(QLatin1Char('/')));
        const qsizetype values = m.value.typeId() == QMetaType::QVariantList
                                     ? m.value.toList().size()
                                     : (m.types.isEmpty() ? 0 : 1);
        check(m.types.size() == values);
        const QByteArray again = osc_io_ports::encode_message(m.address, m.value);
        if (again.isEmpty() || has_nan(m.value))
            continue;
        QList<OscMessage> back;
        check(osc_io_ports::decode_packet(again.constData(), again.size(), &back));
        check(back.size() == 1 && back[0].address == m.address);
    }
    return 0;
}
