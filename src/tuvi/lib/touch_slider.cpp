#include "touch_slider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace tuvi {

TouchSlider::TouchSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {}

int TouchSlider::value_at(const QPoint& pos) const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int handle_len = horizontal ? handle.width() : handle.height();
    const int start = horizontal ? groove.x() : groove.y();
    const int span = (horizontal ? groove.width() : groove.height()) - handle_len;
    // The handle's middle goes under the finger.
    const int at = (horizontal ? pos.x() : pos.y()) - start - handle_len / 2;
    return QStyle::sliderValueFromPosition(minimum(), maximum(),
                                           std::clamp(at, 0, std::max(0, span)), std::max(1, span),
                                           opt.upsideDown);
}

void TouchSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        // Moved first, the press then lands on the handle and drags it.
        if (!handle.contains(event->position().toPoint())) {
            setValue(value_at(event->position().toPoint()));
        }
    }
    QSlider::mousePressEvent(event);
}

} // namespace tuvi
