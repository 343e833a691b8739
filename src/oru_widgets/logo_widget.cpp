#include "logo_widget.h"

#include "tuvi/lib/canvas_style.h"

#include <QLabel>

namespace oru_widgets {

LogoWidget::LogoWidget() {
    setObjectName(QStringLiteral("logo_widget"));
    resize(160, 120);
    mMainCanvas = new QWidget(this);
    mMainCanvas->setObjectName(QStringLiteral("main_canvas"));
    auto* gui = new QLabel(QStringLiteral("tuvi"), mMainCanvas);
    gui->setObjectName(QStringLiteral("main_gui"));
    gui->setAlignment(Qt::AlignCenter);
    gui->setStyleSheet(
        QStringLiteral("background: %1; color: %2; font-size: 28px; font-weight: bold;")
            .arg(tuvi::canvas_style::css(tuvi::canvas_style::ACCENT),
                 tuvi::canvas_style::css(tuvi::canvas_style::BAR)));
    mMainGui = gui;
}

void LogoWidget::resizeEvent(QResizeEvent*) {
    mMainCanvas->setGeometry(rect());
    mMainGui->setGeometry(mMainCanvas->rect());
}

} // namespace oru_widgets
