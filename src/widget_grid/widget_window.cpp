#include "widget_window.h"

namespace widget_grid {

WidgetWindow::WidgetWindow(QWidget* parent) : CanvasWindow(parent) {
    setObjectName(QStringLiteral("widget_window"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace widget_grid
