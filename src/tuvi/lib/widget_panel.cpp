#include "widget_panel.h"

#include "canvas.h"
#include "platform/end.h"
#include "platform/func_ref.h"
#include "platform/meta.h"
#include "platform/node.h"
#include "tuvi/task.h"
#include "tuvi/tuvi.h"
#include "widget_container.h"
#include "widget_frame.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace tuvi {

namespace {

const QColor PANEL_COLOR(0x16, 0x1d, 0x25);
const QString KEY_VERSION = QStringLiteral("version");
const QString KEY_CONTAINERS = QStringLiteral("widget_containers");
const QString KEY_X = QStringLiteral("x");
const QString KEY_Y = QStringLiteral("y");
const QString KEY_WIDTH = QStringLiteral("width");
const QString KEY_HEIGHT = QStringLiteral("height");
const QString KEY_NAME = QStringLiteral("widget_name");
const QString KEY_PRODUCT_ID = QStringLiteral("widget_product_id");
const QString KEY_ORIENTATION = QStringLiteral("widget_orientation");
const QString KEY_CONFIG = QStringLiteral("widget_config_string");

// Sine and cosine of a quarter-turn count, exactly.
void quarter_turn(int orientation, int* c, int* s) {
    static const int COS[4] = {1, 0, -1, 0};
    static const int SIN[4] = {0, 1, 0, -1};
    *c = COS[orientation & 3];
    *s = SIN[orientation & 3];
}

QObject* widget_from(const QVariant& v) {
    return v.value<QObject*>();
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

} // namespace

// --- host API -----------------------------------------------------------------

PanelHostApi::PanelHostApi(WidgetPanel* panel) : WidgetHostApi(panel), mPanel(panel) {
    setObjectName(QStringLiteral("widget_host_api"));
}

bool PanelHostApi::enable_widget_frame_input(QObject* obj) {
    WidgetFrame* frame = WidgetFrame::frame_above(obj);
    if (!frame)
        return false;
    if (frame->enable_widget_frame_input(obj))
        platform::set_meta(obj, widget_meta::FRAME, object_value(frame));
    return true;
}

bool PanelHostApi::disable_widget_frame_input(QObject* obj) {
    if (auto* frame = qobject_cast<WidgetFrame*>(meta_object(obj, widget_meta::FRAME)))
        frame->disable_widget_frame_input(obj);
    return true;
}

void PanelHostApi::enable_overlay_draw(QObject* obj) {
    if (mPanel)
        mPanel->enable_overlay_draw(obj);
}

void PanelHostApi::disable_overlay_draw(QObject* obj) {
    if (mPanel)
        mPanel->disable_overlay_draw(obj);
}

void PanelHostApi::update_overlay_draw() {
    if (mPanel)
        mPanel->update_overlay_draw();
}

// --- overlay ------------------------------------------------------------------

WidgetOverlay::WidgetOverlay(WidgetPanel* panel) : QWidget(panel), mPanel(panel) {
    setObjectName(QStringLiteral("overlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WidgetOverlay::paintEvent(QPaintEvent*) {
    if (mPanel->overlay_registrations() == 0)
        return;
    QPainter p(this);
    mPanel->draw_overlay(&p);
}

// --- panel --------------------------------------------------------------------

WidgetPanel::WidgetPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("widget_panel"));
    mPrefix = QStringLiteral("tuvi/widget_panel_") + QString::number(platform::instance_id(this)) +
              QLatin1Char('/');
    mContainers = new QWidget(this);
    mContainers->setObjectName(QStringLiteral("widget_containers"));
    mOverlay = new WidgetOverlay(this);
    // Made after the containers, so it outlives their widgets.
    mHostApi = new PanelHostApi(this);
}

WidgetPanel::~WidgetPanel() {
    // Containers and their widgets go while the host API still exists.
    delete mContainers;
}

void WidgetPanel::ready() {
    if (mStarted)
        return;
    mStarted = true;
    if (Tuvi* c = core())
        connect(c, &Tuvi::task_added, this, &WidgetPanel::on_task_added);
    if (!mEditMode)
        enable_canvas_input(this);
}

void WidgetPanel::ending() {
    disable_canvas_input(this);
    for (WidgetContainer* c : get_widget_containers())
        c->ending();
}

void WidgetPanel::resizeEvent(QResizeEvent*) {
    mContainers->setGeometry(rect());
    mOverlay->setGeometry(rect());
}

void WidgetPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PANEL_COLOR);
}

WidgetContainer* WidgetPanel::add_widget_container() {
    auto* c = new WidgetContainer(mContainers);
    c->show();
    watch(c);
    mOverlay->raise();
    return c;
}

void WidgetPanel::watch(WidgetContainer* container) {
    connect(container, &WidgetContainer::rect_changed, this, [this] {
        if (!mLoading)
            update_margins();
    });
}

QList<WidgetContainer*> WidgetPanel::get_widget_containers() const {
    QList<WidgetContainer*> out;
    for (QObject* child : mContainers->children())
        if (auto* c = qobject_cast<WidgetContainer*>(child); c && !platform::is_ended(c))
            out.append(c);
    return out;
}

bool WidgetPanel::container_name_taken(const QString& name) const {
    for (WidgetContainer* c : get_widget_containers())
        if (c->objectName() == name)
            return true;
    return false;
}

WidgetContainer* WidgetPanel::add_widget(int factory_task_id, const QPointF& position) {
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
    const QString base = widget->objectName();
    int i = 1;
    while (container_name_taken(base + QLatin1Char('.') + QString::number(i) +
                                QStringLiteral("_container")))
        ++i;
    const QString name = base + QLatin1Char('.') + QString::number(i);
    WidgetContainer* container = add_widget_container();
    container->init(mHostApi, name, props.value(factory_keys::PRODUCT_ID).toString());
    container->add_widget(widget, mPrefix + name + QLatin1Char('/'));
    container->set_position(position.toPoint());
    return container;
}

void WidgetPanel::toggle_edit_mode(bool on) {
    mEditMode = on;
    if (!mStarted)
        return;
    if (on)
        disable_canvas_input(this);
    else
        enable_canvas_input(this);
}

void WidgetPanel::clear() {
    for (int i = 0; i < NUM_FINGERS; ++i)
        mFingers[i] = nullptr;
    for (WidgetContainer* c : get_widget_containers())
        platform::end(c);
    mOverlayObjects.clear();
    mOverlayOrder.clear();
    mOverlay->update();
}

bool WidgetPanel::save_to_file(const QString& path) {
    QJsonArray entries;
    for (WidgetContainer* c : get_widget_containers()) {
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
    const QByteArray bytes = QJsonDocument(QJsonObject{{KEY_VERSION, 0}, {KEY_CONTAINERS, entries}})
                                 .toJson(QJsonDocument::Compact);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        log_error(this, QStringLiteral("save_to_file(): Unable to write ") + path +
                            QStringLiteral(": ") + file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool WidgetPanel::load_from_file(const QString& path) {
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > MAX_FILE_SIZE) {
        log_error(this, QStringLiteral("load_from_file(): File too large: ") + path);
        return false;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(MAX_FILE_SIZE), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject() || doc.object().isEmpty())
        return false;
    const QJsonObject top = doc.object();
    const QJsonValue version = top.value(KEY_VERSION);
    if (!version.isDouble() || version.toDouble() != 0)
        return false;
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
        WidgetContainer* c = add_widget_container();
        c->init(mHostApi, name.toString(), product.toString(), *o,
                config.isNull() ? QVariant() : QVariant(config.toString()));
        c->set_rect(QRect(*x, *y, *w, *h));
        if (!core_obj)
            continue;
        for (Task* task : core_obj->get_task_list()) {
            const auto create = factory_create_func(task->properties, product.toString());
            if (!create.is_valid())
                continue;
            if (QObject* widget = widget_from(create.call()))
                c->add_widget(widget, mPrefix + name.toString() + QLatin1Char('/'));
            break;
        }
    }
    mLoading = false;
    update_margins();
    return true;
}

void WidgetPanel::on_task_added(tuvi::Task* task) {
    if (!task)
        return;
    const QString product = task->properties.value(factory_keys::PRODUCT_ID).toString();
    const auto create = factory_create_func(task->properties, product);
    if (!create.is_valid())
        return;
    for (WidgetContainer* c : get_widget_containers()) {
        if (c->get_widget() || c->get_widget_product_id() != product)
            continue;
        QObject* widget = widget_from(create.call());
        if (!widget)
            return;
        const QRect before = c->geometry();
        c->add_widget(widget, mPrefix + c->get_widget_name() + QLatin1Char('/'));
        c->set_rect(before);
    }
}

void WidgetPanel::update_margins() {
    const QList<WidgetContainer*> all = get_widget_containers();
    for (WidgetContainer* a : all) {
        const QRect shrunk = a->geometry().adjusted(1, 1, -1, -1);
        bool enclosed = false;
        for (WidgetContainer* b : all)
            if (b != a && b->geometry().contains(shrunk)) {
                enclosed = true;
                break;
            }
        a->set_background_opaque(!enclosed);
        a->set_widget_margin(enclosed ? 2 : 0);
    }
}

void WidgetPanel::enable_overlay_draw(QObject* obj) {
    if (!obj || mOverlayObjects.contains(obj) || !dynamic_cast<OverlayDrawer*>(obj))
        return;
    for (WidgetContainer* c : get_widget_containers())
        if (WidgetFrame::is_below(obj, c)) {
            mOverlayObjects.insert(obj, {QPointer<QObject>(obj), QPointer<WidgetContainer>(c)});
            mOverlayOrder.append(obj);
            return;
        }
}

void WidgetPanel::disable_overlay_draw(QObject* obj) {
    mOverlayObjects.remove(obj);
    mOverlayOrder.removeAll(obj);
}

void WidgetPanel::update_overlay_draw() {
    mOverlay->update();
}

void WidgetPanel::draw_overlay(QPainter* painter) {
    const QList<QObject*> order = mOverlayOrder;
    for (QObject* key : order) {
        const auto entry = mOverlayObjects.value(key);
        WidgetContainer* c = entry.second;
        if (!entry.first || !c || platform::is_ended(c)) {
            disable_overlay_draw(key);
            continue;
        }
        QTransform t = c->get_widget_frame()->frame_to_container();
        t *= QTransform::fromTranslate(c->x(), c->y());
        painter->save();
        painter->setTransform(t);
        if (auto* d = dynamic_cast<OverlayDrawer*>(entry.first.data()))
            d->_overlay_draw(painter);
        painter->restore();
    }
}

WidgetContainer* WidgetPanel::finger_container(int slot) const {
    if (slot < 0 || slot >= NUM_FINGERS)
        return nullptr;
    WidgetContainer* c = mFingers[slot];
    return c && !platform::is_ended(c) ? c : nullptr;
}

WidgetContainer* WidgetPanel::container_at(const QPointF& local) const {
    const QList<WidgetContainer*> all = get_widget_containers();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (QRectF((*it)->geometry()).contains(local))
            return *it;
    return nullptr;
}

QPointF frame_point(const WidgetContainer* container, const QPointF& panel_pos) {
    const QRectF r(container->geometry());
    const QPointF d = panel_pos - r.center();
    int c = 1;
    int s = 0;
    quarter_turn(container->get_widget_orientation(), &c, &s);
    const QPointF turned(d.x() * c + d.y() * s, -d.x() * s + d.y() * c);
    const QSizeF fs = container->get_widget_frame()->frame_size();
    return QPointF(fs.width() / 2, fs.height() / 2) + turned;
}

void WidgetPanel::send_frame_point(WidgetContainer* c, int slot, const QPointF& local,
                                   std::optional<bool> down) {
    c->get_widget_frame()->update_input(slot, frame_point(c, local), down);
}

void WidgetPanel::_canvas_input(const platform::InputEvent& e) {
    using E = platform::InputEvent;
    const bool touch = e.kind == E::ScreenTouch || e.kind == E::MouseButton;
    const bool drag = e.kind == E::ScreenDrag || e.kind == E::MouseMotion;
    if (!touch && !drag)
        return;
    const int slot = e.is_touch() && e.index >= 0 && e.index < NUM_FINGERS ? e.index : 0;
    const QPointF local = e.position - QPointF(mapTo(window(), QPoint(0, 0)));
    if (drag) {
        if (WidgetContainer* c = finger_container(slot))
            send_frame_point(c, slot, local, std::nullopt);
        return;
    }
    if (e.pressed) {
        if (!QRectF(rect()).contains(local))
            return;
        if (WidgetContainer* c = container_at(local)) {
            mFingers[slot] = c;
            send_frame_point(c, slot, local, true);
        }
        return;
    }
    QPointer<WidgetContainer> began = finger_container(slot);
    mFingers[slot] = nullptr;
    if (dangling_control(slot))
        if (WidgetContainer* c = container_at(local))
            send_frame_point(c, slot, local, false);
    if (began && !platform::is_ended(began))
        send_frame_point(began, slot, local, false);
}

} // namespace tuvi
