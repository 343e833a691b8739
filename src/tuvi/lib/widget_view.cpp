#include "widget_view.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tuvi {

WidgetView::WidgetView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
}

void WidgetView::keyPressEvent(QKeyEvent* event) {
    event->accept();
}
void WidgetView::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}
void WidgetView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void WidgetView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void WidgetView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

} // namespace tuvi
