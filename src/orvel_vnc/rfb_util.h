#pragma once

#include <QByteArray>

namespace orvel_vnc {

// The VNC Authentication cipher.
class RfbUtil {
public:
    // Encrypts each 8-byte half of the 16-byte challenge with DES under the 8-byte
    // key, the bits of every key byte reversed as RFB servers expect. Returns an
    // empty array when the sizes are wrong.
    QByteArray des_encrypt(const QByteArray& challenge, const QByteArray& key) const;
};

} // namespace orvel_vnc
