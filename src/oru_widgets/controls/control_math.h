#pragma once

#include <QPointF>

namespace oru_widgets {

// A value range: linear or logarithmic, continuous or in steps.
struct ControlScale {
    double min = 0;
    double max = 1;
    bool log = false; // needs min and max of one sign and neither 0; linear otherwise
    int steps = 0;    // 0: continuous; n: n equal steps along the travel (n + 1 values)

    bool log_usable() const;
    // The value at a place along the travel (0 to 1, clamped).
    double value_at(double fraction) const;
    // Where a value lies along the travel (0 to 1, clamped).
    double fraction_of(double value) const;
    // The value snapped to the scale (clamped into the range, onto a step).
    double snap(double value) const { return value_at(fraction_of(value)); }
};

// The fraction snapped onto one of n steps (n <= 0: as it is), clamped to 0..1.
double snap_fraction(double fraction, int steps);

// An endless knob's travel: fraction moved by delta, wrapped into 0..1 (1
// itself wraps to 0, so a full turn comes back to where it began).
double wrap_fraction(double fraction, double delta);

// The angle in turns (0 to 1, clockwise from straight down... see knob) of the
// point around the centre: 0 at the bottom, growing clockwise (screen y down).
double turn_of(const QPointF& centre, const QPointF& point);
// The shortest signed change from one turn to another (-0.5 to 0.5).
double turn_delta(double from, double to);

// Which axes of an XY pad a drag may change.
enum class AxisLock { None, X, Y, Auto };
// What a drag from `start` to `at` gives under the lock; `chosen` keeps the
// axis Auto picked (None until the finger has moved `threshold` pixels).
QPointF locked_point(const QPointF& start, const QPointF& at, AxisLock lock, AxisLock* chosen,
                     double threshold);

} // namespace oru_widgets
