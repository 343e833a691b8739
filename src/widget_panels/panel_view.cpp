#include "panel_view.h"

#include <QLineF>
#include <algorithm>

namespace widget_panels {

double PanelView::fit_scale() const {
    if (design.width() <= 0 || design.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return 1.0;
    return std::min(area.width() / design.width(), area.height() / design.height());
}

QRectF PanelView::frame() const {
    const QSizeF size = design * scale();
    const QPointF centred((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
    return QRectF(centred + pan, size);
}

QPointF PanelView::to_design(const QPointF& area_point) const {
    const QRectF f = frame();
    const double s = scale();
    return s > 0 ? (area_point - f.topLeft()) / s : QPointF();
}

QPointF PanelView::to_area(const QPointF& design_point) const {
    return frame().topLeft() + design_point * scale();
}

void PanelView::clamp_pan() {
    zoom = std::clamp(zoom, 1.0, MAX_ZOOM);
    const QSizeF size = design * scale();
    const auto axis = [](double pan, double picture, double room) {
        // Centred at pan 0; a larger picture may move until one edge meets the area's.
        const double slack = std::max(0.0, (picture - room) / 2);
        return std::clamp(pan, -slack, slack);
    };
    pan = QPointF(axis(pan.x(), size.width(), area.width()),
                  axis(pan.y(), size.height(), area.height()));
}

void PinchZoom::begin(const PanelView& view, const QPointF& a, const QPointF& b) {
    mStart = view;
    mAnchor = view.to_design((a + b) / 2);
    mDistance = QLineF(a, b).length();
}

PanelView PinchZoom::update(const QPointF& a, const QPointF& b) const {
    PanelView v = mStart;
    const double d = QLineF(a, b).length();
    if (mDistance > 1 && d > 1)
        v.zoom = std::clamp(mStart.zoom * d / mDistance, 1.0, PanelView::MAX_ZOOM);
    v.pan = QPointF();
    // Put the anchor under the midpoint, then keep the picture in bounds.
    v.pan = (a + b) / 2 - v.to_area(mAnchor);
    v.clamp_pan();
    return v;
}

} // namespace widget_panels
