#pragma once
// OSC datagrams built by hand, for tests that feed exact bytes.

#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace osc_test {

// The text, NUL-ended and padded to four bytes.
inline QByteArray osc_string(const QByteArray& s) {
    QByteArray out = s;
    out.append('\0');
    while (out.size() % 4)
        out.append('\0');
    return out;
}

inline QByteArray be32(quint32 v) {
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

inline QByteArray float_message(const QByteArray& address, float f) {
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    return osc_string(address) + osc_string(",f") + be32(bits);
}

inline QByteArray bundle(const QList<QByteArray>& elements) {
    QByteArray out = osc_string("#bundle") + be32(0) + be32(1); // time tag "now"
    for (const QByteArray& e : elements)
        out += be32(quint32(e.size())) + e;
    return out;
}

} // namespace osc_test
