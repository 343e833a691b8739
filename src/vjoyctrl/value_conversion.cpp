#include "value_conversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vjoyctrl {

double to_axis_value(const QVariant& value) {
    if (value.isNull())
        return 0.0;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || std::isnan(v))
        return 0.0;
    return std::clamp(v, -1.0, 1.0);
}

bool to_button_value(const QVariant& value) {
    if (value.isNull())
        return false;
    return value.toBool();
}

std::optional<qint64> parse_int_word(const QString& word) {
    qsizetype i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == QLatin1Char('-') || word[i] == QLatin1Char('+'))) {
        negative = word[i] == QLatin1Char('-');
        ++i;
    }
    if (i == word.size())
        return std::nullopt;
    constexpr qint64 LIMIT = std::numeric_limits<qint64>::max() / 10 - 9;
    qint64 v = 0;
    bool saturated = false;
    for (; i < word.size(); ++i) {
        const QChar c = word[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        if (v > LIMIT)
            saturated = true;
        else
            v = v * 10 + (c.unicode() - '0');
    }
    if (saturated)
        v = std::numeric_limits<qint64>::max();
    return negative ? -v : v;
}

} // namespace vjoyctrl
