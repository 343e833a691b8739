#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace vjoyctrl {

// A port value as an axis value: null gives 0, anything else its real value
// clamped to -1..1; values without a real value (and NaN) give 0.
double to_axis_value(const QVariant& value);
// A port value as a button: null gives false, anything else its truth value.
bool to_button_value(const QVariant& value);

// A decimal integer word (optional sign, digits only); out-of-range values
// saturate. Nothing for anything else.
std::optional<qint64> parse_int_word(const QString& word);

} // namespace vjoyctrl
