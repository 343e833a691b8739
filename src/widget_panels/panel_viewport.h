#pragma once

#include "panel_view.h"
#include "tuvi/lib/canvas_window.h"

namespace widget_panels {

// Shows a host's stage canvas in its parent (the grid area) through a PanelView:
// fitted and letterboxed, and, while pinching is allowed, zoomed and panned by
// two fingers. Touches reach the stage through the same transform.
class PanelViewport : public tuvi::CanvasWindow {
    Q_OBJECT
  public:
    explicit PanelViewport(QWidget* parent = nullptr);

    // The design size of the stage and the size of the area it is shown in.
    void set_sizes(const QSizeF& design, const QSizeF& area);
    const PanelView& view() const { return mView; }
    // Back to the plain fit.
    void reset_zoom();
    void set_pinch_enabled(bool on);
    bool pinching() const { return mPinching; }

    void _canvas_input(const platform::InputEvent& event) override;

  private:
    void apply();

    PanelView mView;
    PinchZoom mPinch;
    bool mPinchEnabled = false;
    bool mPinching = false;
    // Fingers 0 and 1 in area coordinates, and whether they are down.
    QPointF mPoints[2];
    bool mDown[2] = {false, false};
};

} // namespace widget_panels
