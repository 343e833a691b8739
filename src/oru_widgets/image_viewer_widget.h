#pragma once

#include "data_router/port_handle.h"
#include "platform/node.h"
#include "tuvi/lib/widget_contract.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QWidget>

namespace oru_widgets {

class ImageViewerMainGui;

// The image viewer's ports: "image" in (an image is shown) and "image" out.
class ImageViewerPorts : public QObject {
    Q_OBJECT
  public:
    explicit ImageViewerPorts(QObject* parent);
    void initialize(ImageViewerMainGui* main_gui);
    void release();
    QObject* get_output_port(const QString& name) const;
    QObject* input_port() const { return mIn.get(); }

  private:
    data_router::PortHandle mIn;
    data_router::PortHandle mOut;
};

// Draws the picture stretched over its whole rectangle.
class ImageViewerMainGui : public QWidget {
    Q_OBJECT
  public:
    // Shown in a dashed frame until an image comes.
    static const QString PLACEHOLDER_HINT;

    explicit ImageViewerMainGui(QWidget* parent);
    void initialize(ImageViewerPorts* ports) { mPorts = ports; }
    void set_image(const QImage& image);
    bool has_picture() const { return !mPicture.isNull(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ImageViewerPorts* mPorts = nullptr;
    QPixmap mPicture;
};

class ImageViewerWidget : public QWidget,
                          public platform::Node,
                          public tuvi::WidgetGuis,
                          public tuvi::WidgetConfig {
    Q_OBJECT
  public:
    ImageViewerWidget();
    void ready() override;
    void ending() override;
    QObject* get_main_gui() override { return mMainGui; }
    QObject* get_config_gui() override { return mConfigGui; }
    ImageViewerPorts* ports() const { return mPorts; }
    QVariant create_widget_config_string() override { return QStringLiteral(""); }
    bool load_widget_config_string(const QVariant&) override { return true; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    ImageViewerPorts* mPorts;
    ImageViewerMainGui* mMainGui;
    QWidget* mConfigGui;
    bool mStarted = false;
};

} // namespace oru_widgets
