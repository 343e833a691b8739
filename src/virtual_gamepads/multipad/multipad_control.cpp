#include "multipad_control.h"

#include "multipad.h"
#include "multipad_icon.h"

#include <algorithm>
#include <cmath>

namespace virtual_gamepads {

int icon_size_for(const QList<QPointF>& v) {
    if (v.size() < 3)
        return 6;
    const QPointF f = v.first(), s = v[1], l = v.last();
    const qreal first = std::hypot(s.x() - f.x(), s.y() - f.y()) - 10;
    const qreal second = std::hypot(l.x() - f.x(), l.y() - f.y()) - 15;
    qreal size = std::min(first, second);
    if (v.size() == 3)
        size /= 2;
    if (!std::isfinite(size))
        return 6;
    return std::max(6, int(std::floor(size)));
}

MultipadControl::MultipadControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("multipad_control"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    mPad = new Multipad(this);
    mIcon = new MultipadIcon(this);
}

void MultipadControl::load_touchpad_config(const QVariantMap& config) {
    mPad->load_touchpad_config(config);
    switch (mPad->mode()) {
    case Multipad::Stick:
        mIcon->set_glyph(MultipadIcon::GLYPH_STICK);
        break;
    case Multipad::DPad:
        mIcon->set_glyph(MultipadIcon::GLYPH_DPAD);
        break;
    case Multipad::Button:
        mIcon->set_glyph(MultipadIcon::GLYPH_BUTTON);
        break;
    case Multipad::Trigger:
        mIcon->set_glyph(MultipadIcon::GLYPH_TRIGGER);
        break;
    }
}

void MultipadControl::set_polygon(const QList<QPointF>& vertices) {
    mPad->setGeometry(rect());
    mPad->set_polygon(vertices);
    mIconSize = icon_size_for(vertices);
    const QPointF c = QPointF(mPad->pos()) + mPad->get_center();
    mIcon->setGeometry(int(std::lround(c.x() - mIconSize / 2.0)),
                       int(std::lround(c.y() - mIconSize / 2.0)), mIconSize, mIconSize);
    mIcon->set_font_size(mIconSize);
}

void MultipadControl::turn_on() {
    mPad->turn_on();
}

void MultipadControl::turn_off() {
    mPad->turn_off();
}

} // namespace virtual_gamepads
