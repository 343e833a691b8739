#include "canvas_container.h"

#include "platform/groups.h"
#include "platform/node.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_picture.h"
#include "tuvi/lib/widget_contract.h"
#include "tuvi/lib/widget_frame.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace widget_grid {

namespace {

const QString MAIN_CANVAS = QStringLiteral("main_canvas");

// The content of a widget canvas made from a placeholder: the placeholder's
// children fill it, also when the widget's own code (which laid them out in
// the placeholder) moves or sizes them later.
class FilledContent : public QWidget {
  public:
    FilledContent() { setObjectName(QStringLiteral("main_canvas_content")); }
    void take(QWidget* child) {
        child->setParent(this);
        child->installEventFilter(this);
        child->setGeometry(rect());
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        for (QObject* child : children())
            if (child->isWidgetType())
                static_cast<QWidget*>(child)->setGeometry(rect());
    }
    bool eventFilter(QObject* obj, QEvent* e) override {
        if ((e->type() == QEvent::Resize || e->type() == QEvent::Move) && obj->isWidgetType() &&
            obj->parent() == this) {
            auto* w = static_cast<QWidget*>(obj);
            if (w->geometry() != rect())
                w->setGeometry(rect());
        }
        return false;
    }
};

} // namespace

// --- sprite -------------------------------------------------------------------

ViewportSprite::ViewportSprite(QWidget* parent) : WidgetView(parent) {
    setObjectName(QStringLiteral("viewport_sprite"));
    mPicture = new tuvi::CanvasPicture(this);
}

void ViewportSprite::set_canvas(tuvi::Canvas* canvas) {
    mPicture->set_canvas(canvas);
}

void ViewportSprite::set_transform(const QTransform& t) {
    if (t == mTransform)
        return;
    mTransform = t;
    update();
}

void ViewportSprite::paintEvent(QPaintEvent*) {
    if (!mPicture->canvas())
        return;
    QPainter p(this);
    p.setTransform(mTransform);
    mPicture->draw(&p);
}

// --- frame input bridge ---------------------------------------------------------

FrameInputBridge::FrameInputBridge(tuvi::Canvas* canvas) : QObject(canvas) {
    setObjectName(QStringLiteral("frame_input_bridge"));
    platform::add_to_group(this, tuvi::input_group_name(canvas));
}

FrameInputBridge::~FrameInputBridge() {
    for (QObject* member : platform::group_members_reverse(input_group()))
        platform::remove_from_group(member, input_group());
}

QString FrameInputBridge::input_group() {
    return QStringLiteral("_widget_frame_input") + QString::number(platform::instance_id(this));
}

bool FrameInputBridge::enable_widget_frame_input(QObject* obj) {
    if (!obj)
        return false;
    platform::add_to_group(obj, input_group());
    return true;
}

bool FrameInputBridge::disable_widget_frame_input(QObject* obj) {
    if (obj)
        platform::remove_from_group(obj, input_group());
    return true;
}

void FrameInputBridge::_canvas_input(const platform::InputEvent& e) {
    if (e.kind != platform::InputEvent::ScreenTouch && e.kind != platform::InputEvent::ScreenDrag)
        return;
    tuvi::deliver_widget_frame_input(input_group(), e, this);
}

// --- container ------------------------------------------------------------------

CanvasContainer::CanvasContainer(QWidget* parent) : ContainerBase(parent) {
    mContent = new QWidget(this);
    mContent->setObjectName(QStringLiteral("content"));
    mContent->hide();
    mSprite = new ViewportSprite(this);
    product_id_label()->raise();
    set_rect(QRect(QPoint(0, 0), DEFAULT_SIZE));
}

CanvasContainer::~CanvasContainer() {
    // The canvas goes with the widget; the sprite forgets it first.
    mSprite->set_canvas(nullptr);
}

CanvasContainer* container_above(const QObject* obj) {
    for (const QObject* o = obj; o; o = tuvi::logical_parent(o))
        if (auto* c = qobject_cast<CanvasContainer*>(const_cast<QObject*>(o)))
            return c;
    return nullptr;
}

bool CanvasContainer::accepts(QObject* widget) const {
    return tuvi::widget_child(widget, MAIN_CANVAS) || widget->isWidgetType();
}

void CanvasContainer::prepare_widget(QObject* widget) {
    auto* canvas = new tuvi::Canvas;
    if (QWidget* holder = tuvi::widget_child(widget, MAIN_CANVAS)) {
        // The placeholder stays (hidden) for the widget's own code that keeps it.
        auto* content = new FilledContent;
        const QObjectList children = holder->children();
        for (QObject* child : children)
            if (child->isWidgetType())
                content->take(static_cast<QWidget*>(child));
        holder->setObjectName(QStringLiteral("main_canvas_placeholder"));
        holder->hide();
        canvas->setParent(widget);
        canvas->set_content(content);
    } else {
        canvas->setParent(mContent);
        canvas->set_content(static_cast<QWidget*>(widget));
        mOwnContent = true;
    }
    canvas->setObjectName(MAIN_CANVAS);
    canvas->set_min_size(MIN_CANVAS_SIZE);
    canvas->set_resizable(true);
    canvas->set_size(size().expandedTo(MIN_CANVAS_SIZE));
    canvas->set_rendering(true);
    mCanvas = canvas;
}

QStringList CanvasContainer::prefix_keys() const {
    // Widgets that read the panel's name of the prefix find it as well.
    return {tuvi::widget_meta::GRID_PREFIX, tuvi::widget_meta::PREFIX};
}

void CanvasContainer::place_widget(QObject* widget) {
    if (mOwnContent)
        return; // the widget is its canvas's content, the canvas lies below "content"
    if (widget->isWidgetType())
        static_cast<QWidget*>(widget)->setParent(mContent);
    else
        widget->setParent(mContent);
    // What the placeholder held starts with the widget (the canvas content is
    // no child of the widget).
    if (mCanvas)
        platform::make_ready(mCanvas->content());
}

FrameInputBridge* CanvasContainer::frame_input_bridge() {
    if (!mBridge && mCanvas)
        mBridge = new FrameInputBridge(mCanvas);
    return mBridge;
}

QSize CanvasContainer::turned_size() const {
    const int o = get_widget_orientation();
    return o == ORIENTATION_E || o == ORIENTATION_W ? size().transposed() : size();
}

QSizeF CanvasContainer::view_size() const {
    return mCanvas ? QSizeF(mCanvas->size()) : QSizeF(turned_size());
}

void CanvasContainer::lay_out_view() {
    mSprite->setGeometry(rect());
    if (mCanvas) {
        const int m = 2 * widget_margin();
        mCanvas->resize(turned_size() - QSize(m, m));
        mSprite->set_canvas(mCanvas);
    }
    mSprite->set_transform(view_to_container());
    mSprite->picture()->invalidate();
}

} // namespace widget_grid
