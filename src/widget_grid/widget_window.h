#pragma once

#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_window.h"

namespace widget_grid {

// Shows a region of a canvas (or the whole canvas) stretched over its own
// rectangle and tells the canvas whether it is displayed, as a window does,
// but takes no input.
class WidgetWindow : public tuvi::CanvasWindow {
    Q_OBJECT
  public:
    explicit WidgetWindow(QWidget* parent = nullptr);
    bool is_root_window() const { return false; }
    void _canvas_input(const platform::InputEvent&) override {}

  signals:
    // Never emitted: the window does not scroll.
    void scrolling_started();
    void scrolling_stopped();
};

} // namespace widget_grid
