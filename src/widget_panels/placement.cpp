#include "placement.h"

#include <algorithm>

namespace widget_panels {

QPoint free_spot(const QRect& visible, const QSize& size, const QList<QRect>& taken, int grid) {
    const QPoint centred = visible.topLeft() + QPoint((visible.width() - size.width()) / 2,
                                                      (visible.height() - size.height()) / 2);
    const QPoint fallback(std::max(0, centred.x()), std::max(0, centred.y()));
    if (grid <= 0 || size.width() > visible.width() || size.height() > visible.height())
        return fallback;
    const auto snap_up = [grid](int v) { return (v + grid - 1) / grid * grid; };
    const int x0 = snap_up(std::max(0, visible.left()));
    const int y0 = snap_up(std::max(0, visible.top()));
    QPoint best;
    long long best_d = -1;
    for (int y = y0; y + size.height() <= visible.bottom() + 1; y += grid)
        for (int x = x0; x + size.width() <= visible.right() + 1; x += grid) {
            const QRect r(QPoint(x, y), size);
            if (std::any_of(taken.begin(), taken.end(),
                            [&r](const QRect& t) { return t.intersects(r); }))
                continue;
            const QPoint d = r.center() - visible.center();
            const long long dist = 1LL * d.x() * d.x() + 1LL * d.y() * d.y();
            if (best_d < 0 || dist < best_d) {
                best_d = dist;
                best = r.topLeft();
            }
        }
    return best_d < 0 ? fallback : best;
}

} // namespace widget_panels
