#include "spinner.h"

#include "platform/engine.h"
#include "tuvi/lib/canvas_style.h"

#include <QPainter>
#include <cmath>

namespace orvel_vnc {

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(sizeHint());
}

void Spinner::start() {
    if (mTurning)
        return;
    mTurning = true;
    if (auto* engine = platform::Engine::instance())
        mStep = connect(engine, &platform::Engine::fixed_step, this, &Spinner::step);
    update();
}

void Spinner::stop() {
    if (!mTurning)
        return;
    mTurning = false;
    disconnect(mStep);
    update();
}

void Spinner::step(double delta) {
    mAngle = std::fmod(mAngle - DEGREES_PER_SECOND * delta, 360.0);
    if (mAngle < 0)
        mAngle += 360.0;
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
    p.setPen(QPen(tuvi::canvas_style::BORDER, 5));
    p.drawEllipse(r);
    if (!mTurning)
        return;
    p.setPen(QPen(tuvi::canvas_style::ACCENT, 5, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles turn counter-clockwise in 1/16 degree.
    p.drawArc(r, int(std::lround(-mAngle * 16)), 90 * 16);
}

} // namespace orvel_vnc
