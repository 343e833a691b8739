#include "reshape_grid.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace widget_panels {

ReshapeGrid::ReshapeGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reshape_grid"));
}

void ReshapeGrid::clear_painted_rect() {
    mPainted.reset();
    update();
}

QRect ReshapeGrid::snapped(const QPoint& a, const QPoint& b) {
    // The remainder keeps the sign of the value, as C++'s % does.
    const int x1 = std::min(a.x(), b.x());
    const int y1 = std::min(a.y(), b.y());
    const int x2 = std::max(a.x(), b.x());
    const int y2 = std::max(a.y(), b.y());
    const int left = x1 - x1 % GRID_SIZE;
    const int top = y1 - y1 % GRID_SIZE;
    const int right = x2 + GRID_SIZE - x2 % GRID_SIZE;
    const int bottom = y2 + GRID_SIZE - y2 % GRID_SIZE;
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

void ReshapeGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    mActive = true;
    mPressPoint = event->position().toPoint();
    update();
}

void ReshapeGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!mActive)
        return;
    mPainted = snapped(mPressPoint, event->position().toPoint());
    update();
}

void ReshapeGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !mActive)
        return;
    mActive = false;
    update();
    emit finished();
}

void ReshapeGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 90));
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    for (int x = 0; x <= width(); x += GRID_SIZE)
        p.drawLine(x, 0, x, height());
    for (int y = 0; y <= height(); y += GRID_SIZE)
        p.drawLine(0, y, width(), y);
    if (!mPainted)
        return;
    p.fillRect(*mPainted, QColor(61, 165, 255, 110));
    p.setPen(QPen(QColor(61, 165, 255), 2));
    p.drawRect(QRectF(*mPainted).adjusted(1, 1, -1, -1));
}

} // namespace widget_panels
