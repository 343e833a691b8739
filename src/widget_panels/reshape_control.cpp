#include "reshape_control.h"

#include "reshape_grid.h"
#include "tuvi/lib/widget_container.h"

#include <QMouseEvent>
#include <QPainter>

namespace widget_panels {

namespace {
int snap(int v) {
    const int g = ReshapeGrid::GRID_SIZE;
    const int r = ((v % g) + g) % g;
    return r * 2 >= g ? v - r + g : v - r;
}
} // namespace

ReshapeControl::ReshapeControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reshape_control"));
    mColor = new QWidget(this);
    mColor->setObjectName(QStringLiteral("color"));
    mColor->setAttribute(Qt::WA_TransparentForMouseEvents);
    mColor->hide(); // drawn by the control itself, as a frame
}

void ReshapeControl::set_control(tuvi::ContainerBase* container) {
    mContainer = container;
    if (container)
        setGeometry(container->geometry());
}

void ReshapeControl::select() {
    mSelected = true;
    update();
}

void ReshapeControl::deselect() {
    mSelected = false;
    update();
}

void ReshapeControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor fill = shown_color();
    fill.setAlpha(40);
    p.fillRect(rect(), fill);
    p.setPen(QPen(shown_color(), 3));
    p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

void ReshapeControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const bool was_selected = mSelected;
    emit clicked();
    if (!was_selected || !mContainer)
        return;
    mMode = MODE_MOVE;
    mClickPoint = mapToParent(event->position().toPoint());
    mStartPos = pos();
}

void ReshapeControl::mouseMoveEvent(QMouseEvent* event) {
    if (mMode != MODE_MOVE || !mContainer)
        return;
    const QPoint now = mapToParent(event->position().toPoint());
    const QPoint target = mStartPos + (now - mClickPoint);
    const QPoint snapped(std::max(0, snap(target.x())), std::max(0, snap(target.y())));
    move(snapped);
    mContainer->set_position(snapped);
}

void ReshapeControl::mouseReleaseEvent(QMouseEvent*) {
    mMode = MODE_INACTIVE;
}

} // namespace widget_panels
