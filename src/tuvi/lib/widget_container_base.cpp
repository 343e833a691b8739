#include "widget_container_base.h"

#include "canvas.h"
#include "canvas_style.h"
#include "platform/end.h"
#include "platform/icons.h"
#include "platform/node.h"
#include "tuvi/tuvi.h"
#include "widget_contract.h"

#include <QLabel>
#include <QPainter>

namespace tuvi {

namespace {
const QColor BACKGROUND(0x24, 0x30, 0x3c);

// Every node of a widget's tree, canvas contents included, hears that it ends
// with its container (once, however often the container is ended).
void end_nodes(QObject* obj) {
    if (!obj)
        return;
    for (QObject* child : obj->children())
        end_nodes(child);
    if (auto* canvas = qobject_cast<Canvas*>(obj))
        end_nodes(canvas->content());
    if (dynamic_cast<platform::Node*>(obj))
        platform::end_with_owner(obj);
}
} // namespace

QWidget* widget_child(QObject* widget, const QString& name) {
    for (QObject* child : widget->children())
        if (child->objectName() == name && child->isWidgetType())
            return static_cast<QWidget*>(child);
    return nullptr;
}

QTransform centred_view_transform(const QSizeF& container, int orientation, const QSizeF& view) {
    QTransform t;
    t.translate(container.width() / 2, container.height() / 2);
    t.rotate(90.0 * (orientation & 3));
    t.translate(-view.width() / 2, -view.height() / 2);
    return t;
}

QPointF centred_view_point(const QSizeF& container, int orientation, const QSizeF& view,
                           const QPointF& container_pos) {
    static const int COS[4] = {1, 0, -1, 0};
    static const int SIN[4] = {0, 1, 0, -1};
    const int c = COS[orientation & 3];
    const int s = SIN[orientation & 3];
    const QPointF d = container_pos - QPointF(container.width() / 2, container.height() / 2);
    const QPointF turned(d.x() * c + d.y() * s, -d.x() * s + d.y() * c);
    return QPointF(view.width() / 2, view.height() / 2) + turned;
}

ContainerBase::ContainerBase(QWidget* parent) : QWidget(parent) {
    mLabel = new QLabel(this);
    mLabel->setObjectName(QStringLiteral("widget_product_id_label"));
    mLabel->setAlignment(Qt::AlignCenter);
    mLabel->setWordWrap(true);
    mLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    mLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(canvas_style::css(canvas_style::MUTED_TEXT)));
}

// The settings task goes first (its canvas belongs to the widget); the view
// and with it the widget go with the children.
ContainerBase::~ContainerBase() {
    give_up_focus();
    mSettingsTask.reset();
}

void ContainerBase::give_up_focus() {
    // A canvas's proxy keeps following a focus widget that leaves it; a later
    // hide of the canvas content would use the freed widget.
    QWidget* focus = window()->focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        focus->clearFocus();
}

void ContainerBase::ending() {
    give_up_focus();
    // Hidden before it leaves its window, so that window's repaints forget it.
    hide();
    mSettingsTask.reset();
    end_nodes(mWidget);
}

void ContainerBase::init(WidgetHostApi* host_api, const QString& widget_name,
                         const QString& product_id, int orientation,
                         const QVariant& config_string) {
    mHostApi = host_api;
    mWidgetName = widget_name;
    mProductId = product_id;
    mOrientation =
        orientation >= ORIENTATION_N && orientation <= ORIENTATION_W ? orientation : ORIENTATION_N;
    mConfigString = config_string;
    setObjectName(widget_name + QStringLiteral("_container"));
    mLabel->setText(product_id);
    lay_out_view();
}

void ContainerBase::make_config_canvas(QObject* widget) {
    QWidget* holder = widget_child(widget, QStringLiteral("config_canvas"));
    if (!holder)
        return;
    const QRect g = holder->geometry();
    const QSize size(std::max(1, g.x() + g.width()), std::max(1, g.y() + g.height()));
    QWidget* gui = nullptr;
    for (QObject* child : holder->children())
        if (child->isWidgetType()) {
            gui = static_cast<QWidget*>(child);
            break;
        }
    auto* canvas = new Canvas(widget);
    canvas->set_resizable(false);
    canvas->set_size(size);
    if (!gui)
        gui = new QWidget;
    // The placeholder's other children come along inside the configuration GUI.
    const QObjectList rest = holder->children();
    gui->setParent(nullptr);
    for (QObject* child : rest)
        if (child != gui && child->isWidgetType())
            static_cast<QWidget*>(child)->setParent(gui);
    platform::end(holder);
    canvas->setObjectName(QStringLiteral("config_canvas"));
    canvas->set_content(gui);
    mConfigCanvas = canvas;
}

void ContainerBase::add_widget(QObject* widget, const QString& ports_prefix) {
    if (!widget || mWidget || !accepts(widget))
        return;
    mWidget = widget;
    prepare_widget(widget);
    make_config_canvas(widget);
    for (const QString& key : prefix_keys())
        set_widget_meta(widget, key, ports_prefix);
    set_widget_meta(widget, widget_meta::HOST_API, object_value(mHostApi));
    set_widget_meta(widget, widget_meta::ROOT_NODE, object_value(widget));
    lay_out_view();
    place_widget(widget);
    platform::make_ready(widget);
    if (!mWidget)
        return;
    const bool empty_text =
        mConfigString.typeId() == QMetaType::QString && mConfigString.toString().isEmpty();
    if (!empty_text)
        if (auto* config = dynamic_cast<WidgetConfig*>(widget))
            config->load_widget_config_string(mConfigString);
    if (mConfigCanvas)
        if (QWidget* gui = mConfigCanvas->content())
            mConfigCanvas->set_size(gui->size().expandedTo(QSize(1, 1)));
    lay_out_view();
    mLabel->hide();
}

QVariant ContainerBase::get_widget_config_string() {
    if (auto* config = dynamic_cast<WidgetConfig*>(mWidget.data()))
        mConfigString = config->create_widget_config_string();
    return mConfigString;
}

void ContainerBase::rotate() {
    mOrientation = (mOrientation + 1) % 4;
    lay_out_view();
}

void ContainerBase::set_widget_margin(int margin) {
    if (margin == mMargin)
        return;
    mMargin = margin;
    lay_out_view();
}

QTransform ContainerBase::view_to_container() const {
    return centred_view_transform(QSizeF(size()), mOrientation, view_size());
}

QPointF ContainerBase::view_point(const QPointF& host_pos) const {
    return centred_view_point(QSizeF(size()), mOrientation, view_size(), host_pos - QPointF(pos()));
}

void ContainerBase::set_background_opaque(bool opaque) {
    if (opaque == mOpaque)
        return;
    mOpaque = opaque;
    update();
}

void ContainerBase::configure(int parent_task_id) {
    if (!mWidget || !mConfigCanvas || mSettingsTask.is_added())
        return;
    mSettingsTask.set_name(mWidgetName + QStringLiteral(" settings"));
    mSettingsTask.set_icon(
        platform::load_icon(QStringLiteral("tuvi/icons/widget_settings.svg"), 48));
    mSettingsTask.set_canvas(mConfigCanvas);
    mSettingsTask.set_ops({platform::FuncRef::make([this] { return settings_go_back(); }), {}});
    if (mSettingsTask.add(parent_task_id))
        if (Tuvi* c = core())
            c->change_task(mSettingsTask.id(), {{QStringLiteral("focus_wanted"), true}});
}

bool ContainerBase::settings_go_back() {
    if (auto* guis = dynamic_cast<WidgetGuis*>(mWidget.data()))
        if (auto* back = dynamic_cast<ConfigGoBack*>(guis->get_config_gui()))
            if (back->go_back())
                return true;
    mSettingsTask.reset();
    return true;
}

void ContainerBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor bg = BACKGROUND;
    if (!mOpaque)
        bg.setAlpha(0);
    p.fillRect(rect(), bg);
}

void ContainerBase::set_rect(const QRect& rect) {
    setGeometry(rect);
    sync_rect();
}

void ContainerBase::sync_rect() {
    if (geometry() == mLaidOut)
        return;
    const bool resized = geometry().size() != mLaidOut.size();
    mLaidOut = geometry();
    if (resized) {
        lay_out_view();
        mLabel->setGeometry(rect());
    }
    emit rect_changed();
}

void ContainerBase::resizeEvent(QResizeEvent*) {
    sync_rect();
}

void ContainerBase::moveEvent(QMoveEvent*) {
    sync_rect();
}

} // namespace tuvi
