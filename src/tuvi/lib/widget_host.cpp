#include "widget_host.h"

#include "canvas.h"
#include "platform/end.h"
#include "platform/func_ref.h"
#include "platform/meta.h"
#include "platform/node.h"
#include "platform/saved_state.h"
#include "tuvi/task.h"
#include "tuvi/tuvi.h"
#include "widget_container_base.h"
#include "widget_frame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tuvi {

namespace {

const QColor PANEL_COLOR(0x16, 0x1d, 0x25);
const QString KEY_VERSION = QStringLiteral("version");
const QString KEY_CONTAINERS = QStringLiteral("widget_containers");
const QString KEY_DESIGN_WIDTH = QStringLiteral("design_width");
const QString KEY_DESIGN_HEIGHT = QStringLiteral("design_height");
const QString KEY_X = QStringLiteral("x");
const QString KEY_Y = QStringLiteral("y");
const QString KEY_WIDTH = QStringLiteral("width");
const QString KEY_HEIGHT = QStringLiteral("height");
const QString KEY_NAME = QStringLiteral("widget_name");
const QString KEY_PRODUCT_ID = QStringLiteral("widget_product_id");
const QString KEY_ORIENTATION = QStringLiteral("widget_orientation");
const QString KEY_CONFIG = QStringLiteral("widget_config_string");

QObject* widget_from(const QVariant& v) {
    return v.value<QObject*>();
}

// A panel file: capped, version 0; a broken one is copied aside and left in
// place (loading never writes it); the caller makes the folder.
platform::SavedState panel_file(const QString& path) {
    platform::SavedState::Options o;
    o.max_size = WidgetHost::MAX_FILE_SIZE;
    o.aside = platform::SavedState::Aside::Copy;
    o.make_folder = false;
    return platform::SavedState(path, o);
}

// The factory task's create function, when the properties are a factory's.
platform::FuncRef factory_create_func(const QVariantMap& props, const QString& product_id) {
    if (!props.contains(task_keys::TYPE) || !props.contains(factory_keys::PRODUCT_ID) ||
        !props.contains(factory_keys::CREATE_WIDGET_FUNC))
        return {};
    if (props.value(task_keys::TYPE).toString() != factory_keys::WIDGET_FACTORY ||
        props.value(factory_keys::PRODUCT_ID).toString() != product_id)
        return {};
    return platform::FuncRef::from(props.value(factory_keys::CREATE_WIDGET_FUNC));
}

// A number of the file within bounds, or nothing for a value that is no number.
std::optional<int> bounded(const QJsonValue& v, int lo, int hi) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    return int(std::clamp(std::round(d), double(lo), double(hi)));
}

// A widget the container did not take (its host kind cannot hold it) and that
// nothing else holds is freed.
void free_unless_taken(ContainerBase* c, QObject* widget) {
    if (c->get_widget() != widget && !widget->parent())
        delete widget;
}

} // namespace

// --- host API -----------------------------------------------------------------

HostApiBase::HostApiBase(WidgetHost* host) : WidgetHostApi(host), mHost(host) {
    setObjectName(QStringLiteral("widget_host_api"));
}

void HostApiBase::enable_overlay_draw(QObject* obj) {
    if (mHost)
        mHost->enable_overlay_draw(obj);
}

void HostApiBase::disable_overlay_draw(QObject* obj) {
    if (mHost)
        mHost->disable_overlay_draw(obj);
}

void HostApiBase::update_overlay_draw() {
    if (mHost)
        mHost->update_overlay_draw();
}

bool HostApiBase::enable_widget_frame_input(QObject* obj) {
    QObject* source_obj = obj ? frame_input_source(obj) : nullptr;
    auto* source = dynamic_cast<FrameInputSource*>(source_obj);
    if (!source)
        return false;
    if (source->enable_widget_frame_input(obj))
        platform::set_meta(obj, widget_meta::FRAME, object_value(source_obj));
    return true;
}

bool HostApiBase::disable_widget_frame_input(QObject* obj) {
    if (auto* source = dynamic_cast<FrameInputSource*>(meta_object(obj, widget_meta::FRAME)))
        source->disable_widget_frame_input(obj);
    return true;
}

// --- overlay ------------------------------------------------------------------

WidgetOverlay::WidgetOverlay(WidgetHost* host) : QWidget(host), mHost(host) {
    setObjectName(QStringLiteral("overlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WidgetOverlay::paintEvent(QPaintEvent*) {
    if (mHost->overlay_registrations() == 0)
        return;
    QPainter p(this);
    mHost->draw_overlay(&p);
}

// --- host ---------------------------------------------------------------------

WidgetHost::WidgetHost(QWidget* parent) : QWidget(parent) {
    mContainers = new QWidget(this);
    mContainers->setObjectName(QStringLiteral("widget_containers"));
    mOverlay = new WidgetOverlay(this);
}

WidgetHost::~WidgetHost() {
    // Containers and their widgets go while the host API still exists.
    delete mContainers;
}

void WidgetHost::ready() {
    if (mStarted)
        return;
    mStarted = true;
    if (Tuvi* c = core())
        connect(c, &Tuvi::task_added, this, &WidgetHost::on_task_added);
    if (!mEditMode)
        enable_canvas_input(this);
}

void WidgetHost::ending() {
    disable_canvas_input(this);
    for (ContainerBase* c : containers())
        c->ending();
}

void WidgetHost::resizeEvent(QResizeEvent*) {
    mContainers->setGeometry(rect());
    mOverlay->setGeometry(rect());
}

void WidgetHost::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PANEL_COLOR);
}

ContainerBase* WidgetHost::new_container() {
    ContainerBase* c = make_container(mContainers);
    c->show();
    watch(c);
    mOverlay->raise();
    return c;
}

void WidgetHost::watch(ContainerBase* container) {
    connect(container, &ContainerBase::rect_changed, this, [this] {
        if (!mLoading)
            update_margins();
    });
}

QList<ContainerBase*> WidgetHost::containers() const {
    QList<ContainerBase*> out;
    for (QObject* child : mContainers->children())
        if (auto* c = qobject_cast<ContainerBase*>(child); c && !platform::is_ended(c))
            out.append(c);
    return out;
}

bool WidgetHost::container_name_taken(const QString& name) const {
    for (ContainerBase* c : containers())
        if (c->objectName() == name)
            return true;
    return false;
}

ContainerBase* WidgetHost::add_factory_widget(int factory_task_id, const QPointF& position) {
    Tuvi* c = core();
    if (!c)
        return nullptr;
    const QVariant v = c->get_task_properties(factory_task_id);
    if (v.isNull())
        return nullptr;
    const QVariantMap props = v.toMap();
    if (!props.contains(factory_keys::PRODUCT_ID) || !props.contains(factory_keys::PRODUCT_NAME))
        return nullptr;
    const auto create = platform::FuncRef::from(props.value(factory_keys::CREATE_WIDGET_FUNC));
    QObject* widget = widget_from(create.call());
    if (!widget)
        return nullptr;
    const QString name = new_widget_name(widget, props);
    ContainerBase* container = new_container();
    container->init(mHostApi, name, props.value(factory_keys::PRODUCT_ID).toString());
    container->add_widget(widget, mPrefix + name + QLatin1Char('/'));
    free_unless_taken(container, widget);
    container->set_position(position.toPoint());
    return container;
}

void WidgetHost::toggle_edit_mode(bool on) {
    mEditMode = on;
    if (!mStarted)
        return;
    if (on)
        disable_canvas_input(this);
    else
        enable_canvas_input(this);
}

void WidgetHost::clear() {
    for (int i = 0; i < NUM_FINGERS; ++i)
        mFingers[i] = nullptr;
    for (ContainerBase* c : containers())
        platform::end(c);
    mOverlayObjects.clear();
    mOverlayOrder.clear();
    mOverlay->update();
}

bool WidgetHost::save_to_file(const QString& path) {
    QJsonArray entries;
    for (ContainerBase* c : containers()) {
        const QVariant config = c->get_widget_config_string();
        entries.append(QJsonObject{
            {KEY_X, c->x()},
            {KEY_Y, c->y()},
            {KEY_WIDTH, c->width()},
            {KEY_HEIGHT, c->height()},
            {KEY_NAME, c->get_widget_name()},
            {KEY_PRODUCT_ID, c->get_widget_product_id()},
            {KEY_ORIENTATION, c->get_widget_orientation()},
            {KEY_CONFIG,
             config.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(config.toString())},
        });
    }
    QJsonObject top{{KEY_VERSION, 0}, {KEY_CONTAINERS, entries}};
    // Written only where the widgets' box would not give it back.
    const QSize design = design_size();
    if (!design.isEmpty() && design != widgets_box()) {
        top.insert(KEY_DESIGN_WIDTH, design.width());
        top.insert(KEY_DESIGN_HEIGHT, design.height());
    }
    QString error;
    if (!panel_file(path).save(top, QJsonDocument::Compact, &error)) {
        log_error(this, QStringLiteral("save_to_file(): Unable to write ") + path +
                            QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

bool WidgetHost::load_from_file(const QString& path) {
    clear();
    mDesignSize = QSize();
    using Status = platform::SavedState::Status;
    const platform::SavedState::Result r = panel_file(path).load();
    switch (r.status) {
    case Status::Missing:
    case Status::WrongVersion:
        return false;
    case Status::TooLarge:
        log_error(this, QStringLiteral("load_from_file(): File too large: ") + r.describe(path));
        return false;
    case Status::Unreadable:
        log_error(this, QStringLiteral("load_from_file(): Unable to read ") + path +
                            QStringLiteral(": ") + r.error);
        return false;
    case Status::Broken:
        log_error(this, QStringLiteral("load_from_file(): Broken file ") + r.describe(path));
        return false;
    case Status::Loaded:
        break;
    }
    const QJsonObject& top = r.object;
    Tuvi* core_obj = core();
    mLoading = true;
    const QJsonArray entries = top.value(KEY_CONTAINERS).toArray();
    for (const QJsonValue& ev : entries) {
        const QJsonObject e = ev.toObject();
        const auto x = bounded(e.value(KEY_X), 0, MAX_POSITION);
        const auto y = bounded(e.value(KEY_Y), 0, MAX_POSITION);
        const auto w = bounded(e.value(KEY_WIDTH), 1, MAX_WIDGET_SIZE);
        const auto h = bounded(e.value(KEY_HEIGHT), 1, MAX_WIDGET_SIZE);
        const auto o = bounded(e.value(KEY_ORIENTATION), -1, 4);
        const QJsonValue name = e.value(KEY_NAME);
        const QJsonValue product = e.value(KEY_PRODUCT_ID);
        const QJsonValue config = e.value(KEY_CONFIG);
        if (!x || !y || !w || !h || !o || !name.isString() || !product.isString() ||
            !(config.isString() || config.isNull()))
            continue;
        ContainerBase* c = new_container();
        c->init(mHostApi, name.toString(), product.toString(), *o,
                config.isNull() ? QVariant() : QVariant(config.toString()));
        c->set_rect(QRect(*x, *y, *w, *h));
        if (!core_obj)
            continue;
        for (Task* task : core_obj->get_task_list()) {
            const auto create = factory_create_func(task->properties, product.toString());
            if (!create.is_valid())
                continue;
            if (QObject* widget = widget_from(create.call())) {
                c->add_widget(widget, mPrefix + name.toString() + QLatin1Char('/'));
                free_unless_taken(c, widget);
            }
            break;
        }
    }
    mLoading = false;
    // Files written before design sizes were kept: the box of their widgets.
    const auto dw = bounded(top.value(KEY_DESIGN_WIDTH), 1, MAX_POSITION + MAX_WIDGET_SIZE);
    const auto dh = bounded(top.value(KEY_DESIGN_HEIGHT), 1, MAX_POSITION + MAX_WIDGET_SIZE);
    if (dw && dh)
        mDesignSize = QSize(*dw, *dh);
    else if (!containers().isEmpty())
        mDesignSize = widgets_box();
    update_margins();
    return true;
}

void WidgetHost::on_task_added(tuvi::Task* task) {
    if (!task)
        return;
    const QString product = task->properties.value(factory_keys::PRODUCT_ID).toString();
    const auto create = factory_create_func(task->properties, product);
    if (!create.is_valid())
        return;
    for (ContainerBase* c : containers()) {
        if (c->get_widget() || c->get_widget_product_id() != product)
            continue;
        QObject* widget = widget_from(create.call());
        if (!widget)
            return;
        const QRect before = c->geometry();
        c->add_widget(widget, mPrefix + c->get_widget_name() + QLatin1Char('/'));
        free_unless_taken(c, widget);
        c->set_rect(before);
    }
}

void WidgetHost::update_margins() {
    const QList<ContainerBase*> all = containers();
    for (ContainerBase* a : all) {
        const QRect shrunk = a->geometry().adjusted(1, 1, -1, -1);
        bool enclosed = false;
        for (ContainerBase* b : all)
            if (b != a && b->geometry().contains(shrunk)) {
                enclosed = true;
                break;
            }
        a->set_background_opaque(!enclosed);
        a->set_widget_margin(enclosed ? 2 : 0);
    }
}

void WidgetHost::enable_overlay_draw(QObject* obj) {
    if (!obj || mOverlayObjects.contains(obj) || !dynamic_cast<OverlayDrawer*>(obj))
        return;
    for (ContainerBase* c : containers())
        if (WidgetFrame::is_below(obj, c)) {
            mOverlayObjects.insert(obj, {QPointer<QObject>(obj), QPointer<ContainerBase>(c)});
            mOverlayOrder.append(obj);
            return;
        }
}

void WidgetHost::disable_overlay_draw(QObject* obj) {
    mOverlayObjects.remove(obj);
    mOverlayOrder.removeAll(obj);
}

void WidgetHost::update_overlay_draw() {
    mOverlay->update();
}

void WidgetHost::draw_overlay(QPainter* painter) {
    const QList<QObject*> order = mOverlayOrder;
    for (QObject* key : order) {
        const auto entry = mOverlayObjects.value(key);
        ContainerBase* c = entry.second;
        if (!entry.first || !c || platform::is_ended(c)) {
            disable_overlay_draw(key);
            continue;
        }
        QTransform t = c->view_to_container();
        t *= QTransform::fromTranslate(c->x(), c->y());
        painter->save();
        painter->setTransform(t);
        if (auto* d = dynamic_cast<OverlayDrawer*>(entry.first.data()))
            d->_overlay_draw(painter);
        painter->restore();
    }
}

QSize WidgetHost::widgets_box() const {
    QRect box;
    for (ContainerBase* c : containers())
        box |= c->geometry();
    return box.isEmpty() ? QSize() : QSize(box.right() + 1, box.bottom() + 1);
}

QSize WidgetHost::design_size() const {
    return mDesignSize.isEmpty() ? mDesignSize : mDesignSize.expandedTo(widgets_box());
}

ContainerBase* WidgetHost::finger(int slot) const {
    if (slot < 0 || slot >= NUM_FINGERS)
        return nullptr;
    ContainerBase* c = mFingers[slot];
    return c && !platform::is_ended(c) ? c : nullptr;
}

ContainerBase* WidgetHost::container_at(const QPointF& local, bool drop) const {
    const QList<ContainerBase*> all = containers();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((!drop || takes_drops(*it)) && QRectF((*it)->geometry()).contains(local))
            return *it;
    return nullptr;
}

void WidgetHost::_canvas_input(const platform::InputEvent& e) {
    using E = platform::InputEvent;
    const bool touch = e.kind == E::ScreenTouch || e.kind == E::MouseButton;
    const bool drag = e.kind == E::ScreenDrag || e.kind == E::MouseMotion;
    if (e.kind == E::Key) {
        key_input(e);
        return;
    }
    if (!touch && !drag)
        return;
    const int slot = e.is_touch() && e.index >= 0 && e.index < NUM_FINGERS ? e.index : 0;
    const QPointF local = e.position - QPointF(mapTo(window(), QPoint(0, 0)));
    if (drag) {
        if (ContainerBase* c = finger(slot))
            send_point(c, slot, local, std::nullopt);
        return;
    }
    if (e.pressed) {
        if (!QRectF(rect()).contains(local))
            return;
        if (ContainerBase* c = container_at(local, false)) {
            mFingers[slot] = c;
            pressed(c);
            send_point(c, slot, local, true);
        }
        return;
    }
    QPointer<ContainerBase> began = finger(slot);
    mFingers[slot] = nullptr;
    if (dangling_control(slot))
        if (ContainerBase* c = container_at(local, true))
            send_point(c, slot, local, false);
    if (began && !platform::is_ended(began))
        send_point(began, slot, local, false);
}

} // namespace tuvi
