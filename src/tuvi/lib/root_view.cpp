#include "root_view.h"

#include "canvas_style.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

namespace tuvi {

RootView::RootView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("root_view"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The view is covered by its hosted widget: watch any paint inside it once.
    qApp->installEventFilter(this);
}

bool RootView::eventFilter(QObject* watched, QEvent* event) {
    if (!mPainted && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        mPainted = true;
        qApp->removeEventFilter(this);
        emit first_paint();
    }
    return false;
}

void RootView::host(QWidget* content) {
    mHosted = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
}

void RootView::fit_to_screen(const QSize& preferred) {
    QScreen* s = screen();
    if (!s) {
        resize(preferred);
        return;
    }
    const QRect area = s->availableGeometry();
    const QSize size = preferred.boundedTo(area.size());
    resize(size);
    if (size != preferred)
        move(area.topLeft());
}

void RootView::resizeEvent(QResizeEvent*) {
    if (mHosted)
        mHosted->setGeometry(rect());
}

void RootView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), canvas_style::BACKGROUND);
}

} // namespace tuvi
