#include "control_math.h"

#include <algorithm>
#include <cmath>

namespace oru_widgets {

namespace {
double clamp01(double f) {
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}
} // namespace

bool ControlScale::log_usable() const {
    return log && min != 0 && max != 0 && (min > 0) == (max > 0) && min != max &&
           std::isfinite(min) && std::isfinite(max);
}

double snap_fraction(double fraction, int steps) {
    const double f = clamp01(fraction);
    if (steps <= 0)
        return f;
    return std::round(f * steps) / steps;
}

double ControlScale::value_at(double fraction) const {
    const double f = snap_fraction(fraction, steps);
    if (f <= 0)
        return min;
    if (f >= 1)
        return max;
    if (log_usable())
        return min * std::pow(max / min, f);
    return min + (max - min) * f;
}

double ControlScale::fraction_of(double value) const {
    if (!std::isfinite(value) || min == max)
        return 0;
    double f;
    if (log_usable()) {
        const double ratio = value / min;
        f = ratio > 0 ? std::log(ratio) / std::log(max / min) : 0;
    } else {
        f = (value - min) / (max - min);
    }
    return snap_fraction(f, steps);
}

double wrap_fraction(double fraction, double delta) {
    const double f = std::fmod(fraction + delta, 1.0);
    if (!std::isfinite(f))
        return 0;
    return f < 0 ? f + 1.0 : f;
}

double turn_of(const QPointF& centre, const QPointF& point) {
    const QPointF d = point - centre;
    // atan2 of (−x, y) is 0 straight down and grows clockwise on screen.
    const double a = std::atan2(-d.x(), d.y()) / (2 * M_PI);
    return a < 0 ? a + 1.0 : a;
}

double turn_delta(double from, double to) {
    double d = to - from;
    if (d > 0.5)
        d -= 1.0;
    else if (d < -0.5)
        d += 1.0;
    return d;
}

QPointF locked_point(const QPointF& start, const QPointF& at, AxisLock lock, AxisLock* chosen,
                     double threshold) {
    AxisLock use = lock;
    if (lock == AxisLock::Auto) {
        if (*chosen == AxisLock::None) {
            const QPointF d = at - start;
            if (std::hypot(d.x(), d.y()) < threshold)
                return start;
            *chosen = std::abs(d.x()) >= std::abs(d.y()) ? AxisLock::X : AxisLock::Y;
        }
        use = *chosen;
    }
    switch (use) {
    case AxisLock::X:
        return {at.x(), start.y()};
    case AxisLock::Y:
        return {start.x(), at.y()};
    default:
        return at;
    }
}

} // namespace oru_widgets
