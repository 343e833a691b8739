#include "panel_viewport.h"

#include "platform/input_event.h"
#include "tuvi/lib/canvas.h"

namespace widget_panels {

PanelViewport::PanelViewport(QWidget* parent) : tuvi::CanvasWindow(parent) {
    setObjectName(QStringLiteral("panel_window"));
    // A tap on the stage takes the focus from the screen's buttons, so keys typed
    // into a widget on the stage press no button of the screen.
    setFocusPolicy(Qt::ClickFocus);
}

void PanelViewport::set_sizes(const QSizeF& design, const QSizeF& area) {
    if (design == mView.design && area == mView.area)
        return;
    mView.design = design;
    mView.area = area;
    mView.clamp_pan();
    apply();
}

void PanelViewport::reset_zoom() {
    mView.zoom = 1.0;
    mView.pan = QPointF();
    mPinching = false;
    apply();
}

void PanelViewport::set_pinch_enabled(bool on) {
    mPinchEnabled = on;
    if (!on)
        mPinching = false;
}

void PanelViewport::apply() {
    const QRectF f = mView.frame();
    set_frame(f.topLeft(), f.size(), false);
}

void PanelViewport::_canvas_input(const platform::InputEvent& event) {
    using E = platform::InputEvent;
    const bool finger = event.is_touch() && (event.index == 0 || event.index == 1) &&
                        (event.kind == E::ScreenTouch || event.kind == E::ScreenDrag);
    if (finger) {
        const int i = event.index;
        mPoints[i] = unturn(event.position);
        if (event.kind == E::ScreenTouch)
            mDown[i] = event.pressed;
        if (mPinchEnabled && !mPinching && mDown[0] && mDown[1] && event.kind == E::ScreenTouch) {
            // The first finger lets go of whatever it pressed on the stage.
            if (tuvi::Canvas* c = get_canvas())
                c->update_input(0, std::nullopt, false);
            mPinching = true;
            mPinch.begin(mView, mPoints[0], mPoints[1]);
            return;
        }
        if (mPinching) {
            if (mDown[0] && mDown[1]) {
                mView = mPinch.update(mPoints[0], mPoints[1]);
                apply();
            } else if (!mDown[0] && !mDown[1]) {
                mPinching = false;
            }
            return;
        }
    }
    tuvi::CanvasWindow::_canvas_input(event);
}

} // namespace widget_panels
