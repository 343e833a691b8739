#include "canvas.h"

#include "canvas_style.h"
#include "canvas_window.h"
#include "platform/end.h"
#include "platform/groups.h"
#include "tuvi/log.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace tuvi {

namespace {
const QString CANVAS_GROUP = QStringLiteral("canvas_group");

void debug_print(const Canvas* c, const platform::InputEvent& e) {
    std::printf("canvas %s: %s id=%d index=%d pos=(%g,%g) pressed=%d\n",
                qPrintable(c->objectName()), qPrintable(e.kind_name()), e.id, e.index,
                e.position.x(), e.position.y(), int(e.pressed));
    std::fflush(stdout);
}
} // namespace

Canvas::Canvas(QObject* parent) : QGraphicsScene(parent) {
    setObjectName(QStringLiteral("canvas"));
    platform::add_to_group(this, CANVAS_GROUP);
    // The scene has no view: activate it once so its items take focus and keys.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(this, &activate);
    setStickyFocus(true);
}

Canvas::~Canvas() { leave_displays(); }

void Canvas::ending() {
    qCDebug(lc_lib) << "canvas ended:" << objectName();
    leave_displays();
}

void Canvas::leave_displays() {
    // Each window leaving takes itself off mDisplays.
    const QList<QPointer<CanvasWindow>> displays = mDisplays;
    for (const auto& w : displays)
        if (w && w->get_canvas() == this)
            w->show_canvas(nullptr);
}

void Canvas::set_content(QWidget* content) {
    // The proxy deletes the widget it holds: setting the same content again keeps it.
    if (content && content == mContent)
        return;
    if (mProxy) {
        // The old content may be the one whose event is running now: it goes at
        // the end of the frame, with its proxy.
        removeItem(mProxy);
        platform::end(mProxy);
        mProxy = nullptr;
    }
    mContent = content;
    if (!content)
        return;
    content->setParent(nullptr);
    canvas_style::apply(content);
    if (mSize.isEmpty())
        mSize = content->size().expandedTo(min_size());
    content->resize(mSize);
    mProxy = addWidget(content);
    mProxy->setPos(0, 0);
    // The canvas decides the size (resize keeps it at least min_size).
    mProxy->setMinimumSize(1, 1);
    mProxy->resize(QSizeF(mSize));
    setSceneRect(QRectF(QPointF(0, 0), QSizeF(mSize)));
    content->setVisible(mRendering);
}

QSize Canvas::min_size() const {
    QSize out = mMinSize;
    if (mContent)
        out = out.expandedTo(mContent->minimumSize()).expandedTo(mContent->minimumSizeHint());
    return out;
}

void Canvas::resize(const QSize& size) {
    if (!mResizable)
        return;
    set_size(size.expandedTo(min_size()));
}

void Canvas::set_size(const QSize& size) {
    if (size == mSize && (!mProxy || mProxy->size() == QSizeF(size)))
        return;
    mSize = size;
    setSceneRect(QRectF(QPointF(0, 0), QSizeF(mSize)));
    if (mProxy)
        mProxy->resize(QSizeF(mSize));
    else if (mContent)
        mContent->resize(mSize);
}

void Canvas::set_rendering(bool on) {
    mRendering = on;
    if (mContent)
        mContent->setVisible(on);
}

void Canvas::update_input(int index, std::optional<QPointF> position, std::optional<bool> down) {
    if (index < 0 || index >= NUM_INPUTS)
        return;
    Input& in = mInputs[index];
    const QPointF prev_pos = in.position;
    const bool prev_down = in.down;
    if (position)
        in.position = *position;
    if (down)
        in.down = *down;
    const QPointF rel = in.position - prev_pos;
    // A control may delete the canvas while it handles the emulated mouse.
    QPointer<Canvas> self(this);

    if (index == 0) {
        platform::InputEvent m;
        m.device = 0;
        m.position = in.position;
        m.button_mask = 1;
        if (in.down != prev_down) {
            m.kind = platform::InputEvent::MouseButton;
            m.button_index = 1;
            m.pressed = in.down;
            m.id = get_next_input_event_id();
            feed_gui_event(m);
        } else if (prev_down && in.down) {
            m.kind = platform::InputEvent::MouseMotion;
            m.relative = rel;
            m.speed = rel;
            m.id = get_next_input_event_id();
            feed_gui_event(m);
        }
        if (!self)
            return;
    }

    platform::InputEvent t;
    t.device = 0;
    t.index = index;
    t.position = in.position;
    if (prev_down && in.down) {
        t.kind = platform::InputEvent::ScreenDrag;
        t.relative = rel;
        t.speed = rel;
    } else {
        t.kind = platform::InputEvent::ScreenTouch;
        t.pressed = in.down;
    }
    t.id = get_next_input_event_id();
    dispatch_input(input_group_name(this), t);
}

void Canvas::send_key_event(platform::InputEvent event) {
    event.id = get_next_input_event_id();
    QPointer<Canvas> self(this);
    feed_gui_event(event);
    if (self)
        dispatch_input(input_group_name(this), event);
}

bool Canvas::send_wheel_event(const QPointF& position, const QPoint& angle_delta,
                              Qt::KeyboardModifiers modifiers) {
    if (!mContent || angle_delta.isNull())
        return false;
    const bool vertical = std::abs(angle_delta.y()) >= std::abs(angle_delta.x());
    QGraphicsSceneWheelEvent ev(QEvent::GraphicsSceneWheel);
    ev.setScenePos(position);
    ev.setPos(position);
    ev.setScreenPos(position.toPoint());
    ev.setButtons(Qt::NoButton);
    ev.setModifiers(modifiers);
    ev.setDelta(vertical ? angle_delta.y() : angle_delta.x());
    ev.setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    ev.setPixelDelta(QPoint());
    ev.setPhase(Qt::NoScrollPhase);
    ev.setInverted(false);
    ev.setAccepted(false);
    QApplication::sendEvent(this, &ev);
    return ev.isAccepted();
}

QPointF Canvas::get_input_fpos(int index) const {
    return index >= 0 && index < NUM_INPUTS ? mInputs[index].position : QPointF();
}

bool Canvas::get_input_down(int index) const {
    return index >= 0 && index < NUM_INPUTS && mInputs[index].down;
}

void Canvas::add_display(CanvasWindow* window) {
    if (window && !mDisplays.contains(window))
        mDisplays.append(window);
}

void Canvas::remove_display(CanvasWindow* window) {
    mDisplays.removeAll(window);
}

QList<CanvasWindow*> Canvas::displays() const {
    QList<CanvasWindow*> out;
    for (const auto& w : mDisplays)
        if (w)
            out.append(w);
    return out;
}

bool Canvas::is_displayed() const {
    for (const auto& w : mDisplays) {
        if (!w)
            continue;
        QObject* v = view_of(w.data());
        if (!v || v == this)
            continue;
        if (InputView* iv = as_input_view(v); iv && iv->is_displayed())
            return true;
    }
    return false;
}

void Canvas::feed_gui_event(const platform::InputEvent& event) {
    if (debug)
        debug_print(this, event);
    emit gui_input(event);
    if (event.kind == platform::InputEvent::Key)
        feed_key(event);
    else if (event.kind == platform::InputEvent::MouseButton ||
             event.kind == platform::InputEvent::MouseMotion)
        feed_mouse(event);
}

void Canvas::feed_mouse(const platform::InputEvent& e) {
    if (!mContent)
        return;
    QEvent::Type type = QEvent::GraphicsSceneMouseMove;
    Qt::MouseButton button = Qt::NoButton;
    if (e.kind == platform::InputEvent::MouseButton) {
        if (e.button_index != 1)
            return;
        type = e.pressed ? QEvent::GraphicsSceneMousePress : QEvent::GraphicsSceneMouseRelease;
        button = Qt::LeftButton;
    }
    const Qt::MouseButtons buttons =
        (e.button_mask & 1) && !(type == QEvent::GraphicsSceneMouseRelease)
            ? Qt::MouseButtons(Qt::LeftButton)
            : Qt::MouseButtons(Qt::NoButton);
    if (type == QEvent::GraphicsSceneMousePress) {
        // Focus on press, as a view would give it.
        QPointer<QWidget> target = mContent->childAt(e.position.toPoint());
        if (!target)
            target = mContent.data();
        for (QWidget* w = target; w && !platform::is_ended(w); w = w->parentWidget()) {
            if (w->focusPolicy() & Qt::ClickFocus) {
                setFocusItem(mProxy, Qt::MouseFocusReason);
                w->setFocus(Qt::MouseFocusReason);
                break;
            }
            if (w == mContent)
                break;
        }
    }
    QGraphicsSceneMouseEvent ev(type);
    ev.setScenePos(e.position);
    ev.setPos(e.position);
    ev.setScreenPos(e.position.toPoint());
    ev.setLastScenePos(e.position - e.relative);
    ev.setLastScreenPos((e.position - e.relative).toPoint());
    ev.setButton(button);
    ev.setButtons(buttons);
    ev.setButtonDownScenePos(Qt::LeftButton, e.position);
    ev.setButtonDownScreenPos(Qt::LeftButton, e.position.toPoint());
    ev.setModifiers(Qt::KeyboardModifiers(e.modifiers));
    ev.setAccepted(false);
    QApplication::sendEvent(this, &ev);
}

void Canvas::feed_key(const platform::InputEvent& e) {
    QKeyEvent ev(e.pressed ? QEvent::KeyPress : QEvent::KeyRelease, e.key,
                 Qt::KeyboardModifiers(e.modifiers), e.text, e.echo);
    QApplication::sendEvent(this, &ev);
}

} // namespace tuvi
