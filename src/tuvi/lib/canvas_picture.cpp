#include "canvas_picture.h"

#include "canvas.h"

#include <QPainter>
#include <QWidget>

namespace tuvi {

CanvasPicture::CanvasPicture(QWidget* viewer) : QObject(viewer), mViewer(viewer) {}

void CanvasPicture::set_canvas(Canvas* canvas) {
    if (canvas == mCanvas)
        return;
    disconnect(mChanged);
    mCanvas = canvas;
    if (canvas)
        mChanged =
            connect(canvas, &QGraphicsScene::changed, this, [this](const QList<QRectF>& rects) {
                if (!rects.isEmpty())
                    invalidate();
            });
    invalidate();
}

void CanvasPicture::invalidate() {
    mValid = false;
    mViewer->update();
}

void CanvasPicture::draw(QPainter* p) {
    if (!mCanvas)
        return;
    const QSize size = mCanvas->size();
    if (size.isEmpty())
        return;
    const QRectF r(QPointF(0, 0), QSizeF(size));
    if (qint64(size.width()) * size.height() > MAX_PICTURE_PIXELS) {
        p->save();
        p->setClipRect(r, Qt::IntersectClip);
        mCanvas->render(p, r, r, Qt::IgnoreAspectRatio);
        p->restore();
        ++mRenders;
        return;
    }
    if (!mValid || mPicture.size() != size) {
        if (mPicture.size() != size)
            mPicture = QPixmap(size);
        mPicture.fill(Qt::transparent);
        QPainter pp(&mPicture);
        mCanvas->render(&pp, r, r, Qt::IgnoreAspectRatio);
        mValid = true;
        ++mRenders;
    }
    p->drawPixmap(QPointF(0, 0), mPicture);
}

} // namespace tuvi
