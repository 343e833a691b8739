#include "widget_frame.h"

#include "canvas.h"
#include "canvas_picture.h"
#include "input_dispatch.h"
#include "platform/groups.h"
#include "platform/node.h"
#include "widget_container_base.h"
#include "widget_contract.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace tuvi {

WidgetFrame::WidgetFrame(QWidget* parent) : WidgetView(parent) {
    setObjectName(QStringLiteral("widget_frame"));
    mCanvas = new Canvas(this);
    mCanvas->setObjectName(QStringLiteral("frame_canvas"));
    mCanvas->set_resizable(false);
    mPicture = new CanvasPicture(this);
    mPicture->set_canvas(mCanvas);
}

// The canvas (and with it a widget that is its content) goes before the frame's
// own members.
WidgetFrame::~WidgetFrame() {
    delete mCanvas;
}

void WidgetFrame::set_widget(QObject* widget) {
    if (!widget || mWidget)
        return;
    mWidget = widget;
    if (widget->isWidgetType()) {
        auto* w = static_cast<QWidget*>(widget);
        mCanvas->set_size(mFrameSize.toSize().expandedTo(QSize(1, 1)));
        mCanvas->set_content(w);
        mCanvas->set_rendering(true);
    } else {
        widget->setParent(this);
    }
    update();
}

void WidgetFrame::lay_out(const QSizeF& container_size, int orientation) {
    mOrientation = orientation & 3;
    const bool turned = mOrientation == 1 || mOrientation == 3;
    mFrameSize = turned ? container_size.transposed() : container_size;
    setGeometry(QRect(QPoint(0, 0), container_size.toSize()));
    mCanvas->set_size(mFrameSize.toSize().expandedTo(QSize(1, 1)));
    mPicture->invalidate();
}

QTransform WidgetFrame::frame_to_container() const {
    const bool turned = mOrientation == 1 || mOrientation == 3;
    return centred_view_transform(turned ? mFrameSize.transposed() : mFrameSize, mOrientation,
                                  mFrameSize);
}

bool deliver_widget_frame_input(const QString& group, const platform::InputEvent& e,
                                const QObject* guard) {
    QPointer<const QObject> self(guard);
    for (QObject* member : platform::group_members_reverse(group)) {
        QPointer<QObject> alive(member);
        if (!alive || !platform::is_in_group(member, group))
            continue;
        if (auto* r = dynamic_cast<WidgetFrameInputReceiver*>(member))
            r->_widget_frame_input(e);
        if (!self)
            return false;
    }
    return true;
}

void WidgetFrame::update_input(int slot, std::optional<QPointF> position,
                               std::optional<bool> down) {
    if (slot < 0 || slot >= NUM_INPUTS)
        return;
    Slot& s = mSlots[slot];
    const QPointF prev_pos = s.fpos;
    const bool prev_down = s.down;
    if (position)
        s.fpos = *position;
    if (down)
        s.down = *down;
    const QPointF rel = s.fpos - prev_pos;

    platform::InputEvent e;
    e.device = 0;
    e.id = get_next_input_event_id();
    e.index = slot;
    e.position = s.fpos;
    if (s.down && prev_down) {
        e.kind = platform::InputEvent::ScreenDrag;
        e.relative = rel;
        e.speed = rel;
    } else {
        e.kind = platform::InputEvent::ScreenTouch;
        e.pressed = s.down;
    }
    if (!deliver_widget_frame_input(input_group(), e, this))
        return;
    // The widget's own controls: finger 0 is their mouse.
    mCanvas->update_input(slot, s.fpos, s.down);
}

QPointF WidgetFrame::get_input_fpos(int slot) const {
    return slot >= 0 && slot < NUM_INPUTS ? mSlots[slot].fpos : QPointF();
}

bool WidgetFrame::get_input_down(int slot) const {
    return slot >= 0 && slot < NUM_INPUTS && mSlots[slot].down;
}

QString WidgetFrame::input_group() {
    return QStringLiteral("_widget_frame_input") + QString::number(platform::instance_id(this));
}

bool WidgetFrame::is_below(const QObject* obj, const QObject* ancestor) {
    for (const QObject* o = obj ? logical_parent(obj) : nullptr; o; o = logical_parent(o))
        if (o == ancestor)
            return true;
    return false;
}

WidgetFrame* WidgetFrame::frame_above(const QObject* obj) {
    for (const QObject* o = obj ? logical_parent(obj) : nullptr; o; o = logical_parent(o))
        if (auto* f = qobject_cast<WidgetFrame*>(const_cast<QObject*>(o)))
            return f;
    return nullptr;
}

bool WidgetFrame::enable_widget_frame_input(QObject* obj) {
    if (!is_below(obj, this))
        return false;
    platform::add_to_group(obj, input_group());
    return true;
}

bool WidgetFrame::disable_widget_frame_input(QObject* obj) {
    if (obj)
        platform::remove_from_group(obj, input_group());
    return true;
}

void WidgetFrame::paintEvent(QPaintEvent*) {
    if (!mWidget || !mWidget->isWidgetType() || mFrameSize.isEmpty())
        return;
    QPainter p(this);
    p.setTransform(frame_to_container());
    mPicture->draw(&p);
}

void WidgetFrame::forward_key(QKeyEvent* event) {
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                   event->isAutoRepeat());
    QApplication::sendEvent(mCanvas, &copy);
    event->accept();
}

void WidgetFrame::keyPressEvent(QKeyEvent* event) {
    forward_key(event);
}
void WidgetFrame::keyReleaseEvent(QKeyEvent* event) {
    forward_key(event);
}

} // namespace tuvi
