#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace widget_panels {

// Where a host laid out at its design size is shown in an area: scaled
// uniformly to fit (letterboxed, never stretched), then zoomed and panned.
struct PanelView {
    static constexpr double MAX_ZOOM = 4.0;

    QSizeF design;
    QSizeF area;
    double zoom = 1.0; // on top of the fit, 1 to MAX_ZOOM
    QPointF pan;       // of the zoomed picture, in area pixels

    double fit_scale() const;
    double scale() const { return fit_scale() * zoom; }
    // The picture of the design in area coordinates.
    QRectF frame() const;
    QPointF to_design(const QPointF& area_point) const;
    QPointF to_area(const QPointF& design_point) const;
    // Keeps the picture over the area where it is larger, centred where it is not.
    void clamp_pan();
};

// Two fingers on a view: the design point under their first midpoint stays under
// their midpoint, and the zoom follows the change of their distance.
class PinchZoom {
  public:
    void begin(const PanelView& view, const QPointF& a, const QPointF& b);
    // The view for the fingers' current points.
    PanelView update(const QPointF& a, const QPointF& b) const;

  private:
    PanelView mStart;
    QPointF mAnchor; // design point under the first midpoint
    double mDistance = 0;
};

} // namespace widget_panels
