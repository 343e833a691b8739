#include "scroller.h"

#include "platform/engine.h"
#include "platform/groups.h"

#include <QEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

namespace tuvi {

ScrollerContainer::ScrollerContainer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scroller_container"));
    mInputArea = new ScrollerInputArea(this);
}

void ScrollerContainer::set_content(QWidget* content) {
    if (mContent)
        mContent->removeEventFilter(this);
    mContent = content;
    if (!content)
        return;
    content->setParent(this);
    content->move(0, 0);
    content->installEventFilter(this);
    content->show();
    mInputArea->raise();
}

void ScrollerContainer::scroll(const QPointF& v) {
    if (!mContent)
        return;
    QPoint pos = mContent->pos();
    if (mContent->width() > width())
        pos.setX(std::clamp(int(std::lround(pos.x() + v.x())), width() - mContent->width(), 0));
    if (mContent->height() > height())
        pos.setY(std::clamp(int(std::lround(pos.y() + v.y())), height() - mContent->height(), 0));
    mContent->move(pos);
}

void ScrollerContainer::ready() {
    platform::make_ready(mInputArea);
}

void ScrollerContainer::resizeEvent(QResizeEvent*) {
    mInputArea->setGeometry(rect());
    scroll({0, 0});
}

bool ScrollerContainer::eventFilter(QObject* watched, QEvent* event) {
    // Content that shrinks must not leave a gap.
    if (watched == mContent && event->type() == QEvent::Resize) {
        QPoint pos = mContent->pos();
        pos.setX(mContent->width() > width() ? std::clamp(pos.x(), width() - mContent->width(), 0)
                                             : 0);
        pos.setY(mContent->height() > height()
                     ? std::clamp(pos.y(), height() - mContent->height(), 0)
                     : 0);
        if (pos != mContent->pos())
            mContent->move(pos);
    }
    return false;
}

ScrollerInputArea::ScrollerInputArea(ScrollerContainer* container)
    : QWidget(container), mContainer(container) {
    setObjectName(QStringLiteral("scroller_input_area"));
    setAttribute(Qt::WA_NoSystemBackground);
}

void ScrollerInputArea::ready() {
    join();
}

void ScrollerInputArea::join() {
    const QString group = canvas_input_group_of(this);
    if (group == mGroup)
        return;
    if (!mGroup.isEmpty())
        platform::remove_from_group(this, mGroup);
    mGroup = group;
    if (!mGroup.isEmpty())
        platform::add_to_group(this, mGroup);
}

void ScrollerInputArea::showEvent(QShowEvent*) {
    join();
}

QRect ScrollerInputArea::sensitive_rect() const {
    const QWidget* w =
        findChild<QWidget*>(QStringLiteral("input_area"), Qt::FindDirectChildrenOnly);
    if (!w)
        w = this;
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

void ScrollerInputArea::set_counting(bool on) {
    auto* engine = platform::Engine::instance();
    if (mFrameConn) {
        disconnect(mFrameConn);
        mFrameConn = {};
    }
    if (on && engine)
        mFrameConn = connect(engine, &platform::Engine::frame, this, &ScrollerInputArea::on_frame);
}

void ScrollerInputArea::on_frame(double delta) {
    if (mState != STATE_SELECT)
        return;
    mSelectTimeout -= delta;
    if (mSelectTimeout <= 0)
        enter_scroll();
}

void ScrollerInputArea::mark_pressed(const QPointF& view_pos) {
    unmark_pressed();
    QWidget* content = mContainer->content();
    if (!content)
        return;
    const QPoint local = content->mapFrom(content->window(), view_pos.toPoint());
    for (QWidget* w = content->childAt(local); w && w != content; w = w->parentWidget())
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->isEnabled()) {
                mPressed = b;
                b->setDown(true);
            }
            return;
        }
}

void ScrollerInputArea::unmark_pressed() {
    if (mPressed)
        mPressed->setDown(false);
    mPressed = nullptr;
}

void ScrollerInputArea::enter_scroll() {
    unmark_pressed();
    mState = STATE_SCROLL;
    set_counting(false);
    emit mContainer->scrolling_started();
}

void ScrollerInputArea::become_inactive() {
    unmark_pressed();
    mState = STATE_INACTIVE;
    mActiveIndex = -1;
    set_counting(false);
    emit mContainer->scrolling_stopped();
    QPointer<ScrollerInputArea> self(this);
    auto restore = [self] {
        if (self)
            self->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    };
    if (auto* engine = platform::Engine::instance())
        engine->defer(restore);
    else
        restore();
}

void ScrollerInputArea::deliver_click() {
    InputView* view = input_view_of(this);
    if (!view)
        return;
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    platform::InputEvent e;
    e.kind = platform::InputEvent::MouseButton;
    e.device = -1;
    e.button_index = 1;
    e.button_mask = 1;
    e.position = mLastPos;
    e.pressed = true;
    e.id = view->get_next_input_event_id();
    QPointer<ScrollerInputArea> self(this);
    view->feed_gui_event(e);
    e.pressed = false;
    e.id = view->get_next_input_event_id();
    view->feed_gui_event(e);
}

void ScrollerInputArea::_canvas_input(const platform::InputEvent& e) {
    using E = platform::InputEvent;
    if (debug)
        std::printf("scroller_input_area: %s index=%d pos=(%g,%g) pressed=%d\n",
                    qPrintable(e.kind_name()), e.index, e.position.x(), e.position.y(),
                    int(e.pressed));
    if (!shown_in_view(this) || e.kind == E::Key)
        return;
    if (e.kind == E::MouseButton && e.button_index != 1)
        return;
    const int index = e.is_touch() ? e.index : 0;
    const bool is_press_kind = e.kind == E::ScreenTouch || e.kind == E::MouseButton;
    const bool is_move_kind = e.kind == E::ScreenDrag || e.kind == E::MouseMotion;
    const bool followed = mState != STATE_INACTIVE && index == mActiveIndex;
    QPointer<ScrollerInputArea> self(this);

    if (mState == STATE_INACTIVE && is_press_kind && e.pressed &&
        sensitive_rect().contains(e.position.toPoint())) {
        mState = STATE_SELECT;
        mActiveIndex = index;
        mInitialPos = e.position;
        mLastPos = e.position;
        mSelectTimeout = SELECT_TIMEOUT;
        set_counting(true);
        mark_pressed(e.position);
        return;
    }
    if (!followed)
        return;
    if (mState == STATE_SELECT && is_move_kind &&
        QLineF(e.position, mInitialPos).length() > SELECT_DISTANCE)
        enter_scroll();
    if (mState == STATE_SCROLL && is_move_kind)
        mContainer->scroll(e.position - mLastPos);
    if (is_press_kind && !e.pressed) {
        unmark_pressed();
        if (mState == STATE_SELECT && sensitive_rect().contains(e.position.toPoint())) {
            deliver_click();
            if (!self)
                return;
        }
        mLastPos = e.position;
        become_inactive();
        return;
    }
    mLastPos = e.position;
}

// The area catches the mouse for the content below it; input comes through the
// view's input group.
void ScrollerInputArea::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void ScrollerInputArea::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void ScrollerInputArea::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void ScrollerInputArea::wheelEvent(QWheelEvent* event) {
    QWidget* content = mContainer->content();
    if (!content) {
        event->ignore();
        return;
    }
    const QPointF steps = QPointF(event->angleDelta()) / 120.0 * WHEEL_STEP;
    // A list that scrolls only sideways (the task bar) takes the plain wheel too.
    const bool sideways =
        content->width() > mContainer->width() && content->height() <= mContainer->height();
    const QPointF v = sideways && steps.x() == 0 ? QPointF(steps.y(), 0) : steps;
    const QPoint before = content->pos();
    mContainer->scroll(v);
    event->setAccepted(content->pos() != before);
}

} // namespace tuvi
