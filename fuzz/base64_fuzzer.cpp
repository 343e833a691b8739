// base64_decode of arbitrary text. Checks, besides survival: bytes encoded by
// Qt decode back to themselves; characters outside the alphabet change
// nothing wherever they stand; the result's length follows from the
// significant characters (three bytes per full group, then the padded group's).
#include "rlib/rlib.h"

#include <cstdint>
#include <cstdlib>

namespace {
void check(bool ok) {
    if (!ok)
        std::abort();
}

bool significant(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
           u == u'+' || u == u'/' || u == u'=';
}

// What the significant characters promise: nullopt for bad padding, -1 for an
// empty result because of the count, else the number of bytes.
std::optional<qsizetype> expected_size(const QString& text) {
    QString sig;
    for (QChar c : text)
        if (significant(c))
            sig += c;
    if (sig.isEmpty() || sig.size() % 4 != 0)
        return -1;
    qsizetype bytes = 0;
    for (qsizetype g = 0; g < sig.size(); g += 4) {
        const qsizetype pad = QStringView(sig).mid(g, 4).count(QLatin1Char('='));
        if (pad == 0) {
            bytes += 3;
            continue;
        }
        if (pad >= 3)
            return std::nullopt;
        return bytes + 3 - pad;
    }
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Any bytes, encoded (and wrapped as mail would), decode to themselves.
    if (!bytes.isEmpty()) {
        QString encoded = QString::fromLatin1(bytes.toBase64());
        for (qsizetype at = 76; at < encoded.size(); at += 78)
            encoded.insert(at, QStringLiteral("\r\n"));
        const auto back = rlib::base64_decode(encoded);
        check(back && *back == bytes);
    }

    // The same bytes as text: junk is ignored, and the length is as promised.
    const QString text = QString::fromLatin1(bytes);
    const auto got = rlib::base64_decode(text);
    const auto want = expected_size(text);
    check(got.has_value() == want.has_value());
    if (got)
        check(*want == -1 ? got->isEmpty() : got->size() == *want);
    QString clean, spread;
    for (QChar c : text)
        if (significant(c)) {
            clean += c;
            spread += c;
            spread += QLatin1String(" \n*");
        }
    check(rlib::base64_decode(clean) == got);
    check(rlib::base64_decode(spread) == got);
    return 0;
}
