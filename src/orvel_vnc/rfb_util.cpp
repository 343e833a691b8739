#include "rfb_util.h"

#include <nettle/des.h>
// nettle names its function through a macro that would rename the method.
#undef des_encrypt

#include <cstring>

namespace orvel_vnc {

namespace {
quint8 reverse_bits(quint8 b) {
    quint8 r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r |= quint8(0x80u >> i);
    return r;
}
} // namespace

QByteArray RfbUtil::des_encrypt(const QByteArray& challenge, const QByteArray& key) const {
    if (challenge.size() != 16 || key.size() != 8)
        return {};
    quint8 k[DES_KEY_SIZE];
    for (int i = 0; i < DES_KEY_SIZE; ++i)
        k[i] = reverse_bits(quint8(key[i]));
    des_ctx ctx;
    // The result only flags weak keys (an empty password gives one); the schedule
    // is set up either way and servers use it as it is.
    des_set_key(&ctx, k);
    QByteArray out(16, Qt::Uninitialized);
    nettle_des_encrypt(&ctx, 16, reinterpret_cast<uint8_t*>(out.data()),
                reinterpret_cast<const uint8_t*>(challenge.constData()));
    std::memset(&ctx, 0, sizeof ctx);
    std::memset(k, 0, sizeof k);
    return out;
}

} // namespace orvel_vnc
