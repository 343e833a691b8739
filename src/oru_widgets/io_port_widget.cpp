#include "io_port_widget.h"

#include "data_control.h"
#include "data_router/data_router.h"
#include "io_port_config_gui.h"
#include "platform/engine.h"
#include "platform/icons.h"
#include "platform/meta.h"
#include "tuvi/lib/node_selector.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace oru_widgets {

namespace {
const QString KEY_TYPE = QStringLiteral("port_type");
const QString KEY_PATH = QStringLiteral("port_path");
const QString KEY_ICON = QStringLiteral("icon_path");
const QString DEFAULT_ICON = QStringLiteral("data_router/icons/port.svg");

QObject* find_port(int type, const QString& path) {
    auto* r = data_router::router();
    if (!r)
        return nullptr;
    return type == data_router::PORT_TYPE_INPUT ? r->get_input_port(path)
                                                : r->get_output_port(path);
}
} // namespace

ColorShape::ColorShape(QWidget* parent, const QColor& color, int border)
    : QWidget(parent), mColor(color), mBorder(border) {}

void ColorShape::set_color(const QColor& color) {
    if (color == mColor)
        return;
    mColor = color;
    update();
}

void ColorShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = mBorder / 2.0;
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    if (mBorder > 0) {
        p.setPen(QPen(mColor, mBorder));
        p.setBrush(Qt::NoBrush);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(mColor);
    }
    p.drawRoundedRect(r, 9, 9);
}

IoPortWidget::IoPortWidget() {
    setObjectName(QStringLiteral("io_port_widget"));
    resize(120, 120);
    // Drawn by hand: a style sheet per widget and colour costs a parse each.
    mColorFrame = new ColorShape(this, color_disabled, 6);
    mColorFrame->setObjectName(QStringLiteral("color_frame"));
    mRaisedPanel = new ColorShape(this, QColor(0x34, 0x42, 0x4f), 0);
    mRaisedPanel->setObjectName(QStringLiteral("raised_panel"));
    mRaisedPanel->hide();
    mIcon = new QLabel(this);
    mIcon->setObjectName(QStringLiteral("icon"));
    mIcon->setAlignment(Qt::AlignCenter);
    mLabel = new QLabel(this);
    mLabel->setObjectName(QStringLiteral("label"));
    mLabel->setAlignment(Qt::AlignCenter);
    mLabel->setTextFormat(Qt::PlainText);
    mLabel->setStyleSheet(QStringLiteral("color: white;"));
    for (QWidget* w : {static_cast<QWidget*>(mColorFrame), static_cast<QWidget*>(mRaisedPanel),
                       static_cast<QWidget*>(mIcon), static_cast<QWidget*>(mLabel)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("config_canvas"));
    holder->setGeometry(0, 0, 480, 400);
    holder->hide();
    mConfigGui = new IoPortConfigGui(holder);
    mConfigGui->setObjectName(QStringLiteral("config_gui"));
    set_frame_color(color_disabled);
}

IoPortWidget::~IoPortWidget() = default;

void IoPortWidget::ready() {
    if (mStarted)
        return;
    mStarted = true;
    if (auto* api = tuvi::host_api_of(this))
        api->enable_widget_frame_input(this);
}

void IoPortWidget::ending() {
    if (auto* api = tuvi::host_api_of(this))
        api->disable_widget_frame_input(this);
}

void IoPortWidget::resizeEvent(QResizeEvent*) {
    mColorFrame->setGeometry(rect());
    mRaisedPanel->setGeometry(rect().adjusted(10, 10, -10, -10));
    show_label();
}

QString IoPortWidget::label_text() const {
    return mPortPath.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
}

void IoPortWidget::show_label() {
    // The icon above, the port's name below when there is one.
    const QString text = label_text();
    const int label_h = text.isEmpty() ? 0 : mLabel->fontMetrics().height() + 4;
    const int label_top = height() - label_h - (label_h ? 12 : 0);
    mIcon->setGeometry(0, 0, width(), label_top);
    mLabel->setGeometry(14, label_top, std::max(0, width() - 28), label_h);
    mLabel->setText(mLabel->fontMetrics().elidedText(text, Qt::ElideRight, mLabel->width()));
    mLabel->setToolTip(text);
}

void IoPortWidget::set_frame_color(const QColor& c) {
    mFrameColor = c;
    mColorFrame->set_color(c);
}

QImage IoPortWidget::icon_image() const {
    QImage img = mIconPath.isEmpty() ? QImage() : platform::load_icon(mIconPath, 48);
    if (img.isNull())
        if (auto* r = data_router::router(); r && mPort)
            img = r->get_node_icon(mPort, 32).scaled(48, 48, Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation);
    if (img.isNull())
        img = platform::load_icon(DEFAULT_ICON, 48);
    return img;
}

void IoPortWidget::configure(int port_type, const QString& port_path, const QString& icon_path) {
    mPortType = port_type;
    mPortPath = port_path;
    mIconPath = icon_path;
    mPort = nullptr;
    const bool input = port_type == data_router::PORT_TYPE_INPUT;
    mRaisedPanel->setVisible(!input);
    mPort = find_port(port_type, port_path);
    mIcon->setPixmap(QPixmap::fromImage(icon_image()));
    show_label();
    if (mPort) {
        set_frame_color(input ? color_input : color_output);
        return;
    }
    set_frame_color(color_disabled);
    auto* r = data_router::router();
    if (!r || mNoticeWanted)
        return;
    mNoticeWanted = true;
    r->request_port_creation_notice(
        port_type, port_path, [self = QPointer<IoPortWidget>(this)](QObject*) {
            if (!self)
                return;
            self->mNoticeWanted = false;
            auto again = [self] {
                if (self)
                    self->configure(self->mPortType, self->mPortPath, self->mIconPath);
            };
            if (auto* engine = platform::Engine::instance())
                engine->defer(again);
            else
                again();
        });
}

QVariant IoPortWidget::create_widget_config_string() {
    if (mPortType == -1)
        return {};
    const QJsonObject o{{KEY_TYPE, mPortType}, {KEY_PATH, mPortPath}, {KEY_ICON, mIconPath}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool IoPortWidget::load_widget_config_string(const QVariant& text) {
    return mConfigGui && mConfigGui->load_widget_config_string(text);
}

void IoPortWidget::_widget_frame_input(const platform::InputEvent& e) {
    using E = platform::InputEvent;
    if (!mPort)
        return;
    if (e.kind != E::ScreenTouch && e.kind != E::MouseButton)
        return;
    const int finger = e.is_touch() ? e.index : 0;
    auto* r = data_router::router();
    if (!r)
        return;
    if (mPortType == data_router::PORT_TYPE_INPUT && !e.pressed) {
        QVariant value;
        if (!tuvi::dangling_data(finger, &value))
            return;
        if (auto* port = qobject_cast<data_router::InputPort*>(r->get_input_port(mPortPath)))
            port->put_data(value);
    } else if (mPortType == data_router::PORT_TYPE_OUTPUT && e.pressed) {
        auto* port = qobject_cast<data_router::OutputPort*>(r->get_output_port(mPortPath));
        if (!port)
            return;
        auto* control = new DataControl(this);
        control->set_icon(icon_image());
        control->set_label(mPortPath);
        platform::set_meta(control, tuvi::widget_meta::DATA, port->access_data());
        tuvi::pick_up_control(control, finger);
    }
}

} // namespace oru_widgets
