#include "widget_container.h"

#include "canvas.h"
#include "canvas_style.h"
#include "platform/icons.h"
#include "platform/node.h"
#include "tuvi/tuvi.h"
#include "widget_contract.h"
#include "widget_frame.h"

#include <QLabel>
#include <QPainter>

namespace tuvi {

namespace {
const QColor BACKGROUND(0x24, 0x30, 0x3c);
} // namespace

WidgetContainer::WidgetContainer(QWidget* parent) : QWidget(parent) {
    mFrame = new WidgetFrame(this);
    mLabel = new QLabel(this);
    mLabel->setObjectName(QStringLiteral("widget_product_id_label"));
    mLabel->setAlignment(Qt::AlignCenter);
    mLabel->setWordWrap(true);
    mLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    mLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(canvas_style::css(canvas_style::MUTED_TEXT)));
    set_rect(QRect(QPoint(0, 0), DEFAULT_SIZE));
}

// The settings task goes first (its canvas belongs to the widget); the frame
// and with it the widget go with the children.
WidgetContainer::~WidgetContainer() {
    give_up_focus();
    mSettingsTask.reset();
}

namespace {
// Calls ending() of every node of a widget's tree, canvas contents included.
void end_nodes(QObject* obj) {
    if (!obj)
        return;
    for (QObject* child : obj->children())
        end_nodes(child);
    if (auto* canvas = qobject_cast<Canvas*>(obj))
        end_nodes(canvas->content());
    if (auto* node = dynamic_cast<platform::Node*>(obj))
        node->ending();
}
} // namespace

void WidgetContainer::give_up_focus() {
    // A canvas's proxy keeps following a focus widget that leaves it; a later
    // hide of the canvas content would use the freed widget.
    QWidget* focus = window()->focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        focus->clearFocus();
}

void WidgetContainer::ending() {
    give_up_focus();
    // Hidden before it leaves its window, so that window's repaints forget it.
    hide();
    mSettingsTask.reset();
    if (!mEnded) {
        mEnded = true;
        end_nodes(mWidget);
    }
}

void WidgetContainer::init(WidgetHostApi* host_api, const QString& widget_name,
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
    mFrame->lay_out(QSizeF(size()), mOrientation);
}

void WidgetContainer::make_config_canvas(QObject* widget) {
    QWidget* holder = nullptr;
    for (QObject* child : widget->children())
        if (child->objectName() == QLatin1String("config_canvas") && child->isWidgetType()) {
            holder = static_cast<QWidget*>(child);
            break;
        }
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
    delete holder;
    canvas->setObjectName(QStringLiteral("config_canvas"));
    canvas->set_content(gui);
    mConfigCanvas = canvas;
}

void WidgetContainer::add_widget(QObject* widget, const QString& ports_prefix) {
    if (!widget || mWidget)
        return;
    mWidget = widget;
    make_config_canvas(widget);
    set_widget_meta(widget, widget_meta::PREFIX, ports_prefix);
    set_widget_meta(widget, widget_meta::HOST_API, object_value(mHostApi));
    set_widget_meta(widget, widget_meta::ROOT_NODE, object_value(widget));
    mFrame->lay_out(QSizeF(size()), mOrientation);
    mFrame->set_widget(widget);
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
    mFrame->lay_out(QSizeF(size()), mOrientation);
    mLabel->hide();
}

QVariant WidgetContainer::get_widget_config_string() {
    if (auto* config = dynamic_cast<WidgetConfig*>(mWidget.data()))
        mConfigString = config->create_widget_config_string();
    return mConfigString;
}

void WidgetContainer::rotate() {
    mOrientation = (mOrientation + 1) % 4;
    mFrame->lay_out(QSizeF(size()), mOrientation);
}

void WidgetContainer::set_background_opaque(bool opaque) {
    if (opaque == mOpaque)
        return;
    mOpaque = opaque;
    update();
}

void WidgetContainer::configure(int parent_task_id) {
    if (!mWidget || !mConfigCanvas || mSettingsTask.is_added())
        return;
    mSettingsTask.set_name(mWidget->objectName() + QStringLiteral(" Settings"));
    mSettingsTask.set_icon(
        platform::load_icon(QStringLiteral("tuvi/icons/widget_settings.svg"), 48));
    mSettingsTask.set_canvas(mConfigCanvas);
    mSettingsTask.set_ops({platform::FuncRef::make([this] { return settings_go_back(); }), {}});
    if (mSettingsTask.add(parent_task_id))
        if (Tuvi* c = core())
            c->change_task(mSettingsTask.id(), {{QStringLiteral("focus_wanted"), true}});
}

bool WidgetContainer::settings_go_back() {
    if (auto* guis = dynamic_cast<WidgetGuis*>(mWidget.data()))
        if (auto* back = dynamic_cast<ConfigGoBack*>(guis->get_config_gui()))
            if (back->go_back())
                return true;
    mSettingsTask.reset();
    return true;
}

void WidgetContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor bg = BACKGROUND;
    if (!mOpaque)
        bg.setAlpha(0);
    p.fillRect(rect(), bg);
}

void WidgetContainer::set_rect(const QRect& rect) {
    setGeometry(rect);
    sync_rect();
}

void WidgetContainer::sync_rect() {
    if (geometry() == mLaidOut)
        return;
    const bool resized = geometry().size() != mLaidOut.size();
    mLaidOut = geometry();
    if (resized) {
        mFrame->lay_out(QSizeF(size()), mOrientation);
        mLabel->setGeometry(rect());
    }
    emit rect_changed();
}

void WidgetContainer::resizeEvent(QResizeEvent*) {
    sync_rect();
}

void WidgetContainer::moveEvent(QMoveEvent*) {
    sync_rect();
}

} // namespace tuvi
