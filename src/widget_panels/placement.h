#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace widget_panels {

// Where a new widget of `size` goes: the grid point nearest the middle of `visible`
// (the part of the panel the view shows) at which it lies inside `visible` and
// overlaps none of `taken`; when there is no such point, centred in `visible`.
// Never left of or above the panel's origin.
QPoint free_spot(const QRect& visible, const QSize& size, const QList<QRect>& taken, int grid);

} // namespace widget_panels
