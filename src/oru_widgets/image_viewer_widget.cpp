#include "image_viewer_widget.h"

#include "data_router/data_router.h"
#include "platform/meta.h"
#include "tuvi/lib/canvas_style.h"

#include <QLabel>
#include <QPainter>

namespace oru_widgets {

namespace {
void describe_image_port(QObject* port) {
    if (!port)
        return;
    platform::set_meta(port, QStringLiteral("port_class"), 0);
    platform::set_meta(port, QStringLiteral("data_type"), QStringLiteral("image"));
    platform::set_meta(port, QStringLiteral("port"), QVariant::fromValue(port));
}
} // namespace

ImageViewerPorts::ImageViewerPorts(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("io_ports"));
}

void ImageViewerPorts::initialize(ImageViewerMainGui* main_gui) {
    const QString prefix = tuvi::widget_ports_prefix(this);
    if (prefix.isNull() || !data_router::router())
        return;
    mOut = data_router::PortHandle::output(prefix + QStringLiteral("/image"), QStringLiteral(""));
    mIn = data_router::PortHandle::input(prefix + QStringLiteral("/image"));
    describe_image_port(mOut.get());
    describe_image_port(mIn.get());
    if (auto* in = mIn.input_port())
        connect(in, &data_router::InputPort::data_changed, main_gui,
                [main_gui](const QVariant&, const QVariant& v) {
                    if (v.metaType() == QMetaType::fromType<QImage>())
                        main_gui->set_image(v.value<QImage>());
                });
}

void ImageViewerPorts::release() {
    mIn.reset();
    mOut.reset();
}

QObject* ImageViewerPorts::get_output_port(const QString& name) const {
    return name == QLatin1String("image") ? mOut.get() : nullptr;
}

ImageViewerMainGui::ImageViewerMainGui(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("main_gui"));
}

void ImageViewerMainGui::set_image(const QImage& image) {
    if (image.isNull())
        return;
    mPicture = QPixmap::fromImage(image);
    update();
}

const QString ImageViewerMainGui::PLACEHOLDER_HINT = QStringLiteral("No image yet");

void ImageViewerMainGui::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (mPicture.isNull()) {
        // A dashed frame and a hint say where the image will show.
        namespace theme = tuvi::canvas_style;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::MUTED_TEXT, 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                   PLACEHOLDER_HINT);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), mPicture);
}

ImageViewerWidget::ImageViewerWidget() {
    setObjectName(QStringLiteral("image_viewer_widget"));
    resize(160, 120);
    mPorts = new ImageViewerPorts(this);
    mMainGui = new ImageViewerMainGui(this);
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("config_canvas"));
    holder->setGeometry(0, 0, 320, 120);
    holder->hide();
    auto* gui = new QLabel(QStringLiteral("Put an image on the input port \"image\"."), holder);
    gui->setObjectName(QStringLiteral("config_gui"));
    gui->resize(320, 120);
    mConfigGui = gui;
}

void ImageViewerWidget::resizeEvent(QResizeEvent*) {
    mMainGui->setGeometry(rect());
}

void ImageViewerWidget::ready() {
    if (mStarted)
        return;
    mStarted = true;
    mPorts->initialize(mMainGui);
    mMainGui->initialize(mPorts);
}

void ImageViewerWidget::ending() {
    mPorts->release();
}

} // namespace oru_widgets
