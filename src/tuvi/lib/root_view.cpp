#include "root_view.h"

#include <QPainter>

namespace tuvi {

RootView::RootView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("root_view"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RootView::host(QWidget* content) {
    mHosted = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
}

void RootView::resizeEvent(QResizeEvent*) {
    if (mHosted)
        mHosted->setGeometry(rect());
}

void RootView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(0x1b, 0x23, 0x2c));
    if (!mPainted) {
        mPainted = true;
        emit first_paint();
    }
}

} // namespace tuvi
