#pragma once

#include "io_port_config_gui.h"
#include "platform/node.h"
#include "tuvi/lib/widget_contract.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace oru_widgets {

// A rounded shape drawn in one colour: filled, or as a border of `border` pixels.
class ColorShape : public QWidget {
    Q_OBJECT
  public:
    ColorShape(QWidget* parent, const QColor& color, int border);
    void set_color(const QColor& color);
    QColor color() const { return mColor; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor mColor;
    int mBorder;
};

// Stands for one port of the router: a finger carries an output port's value
// (as it is at the press) to an input port widget, which puts it on its port.
class IoPortWidget : public QWidget,
                     public platform::Node,
                     public tuvi::WidgetConfig,
                     public tuvi::WidgetFrameInputReceiver {
    Q_OBJECT
  public:
    IoPortWidget();
    ~IoPortWidget() override;

    QColor color_disabled{0x55, 0x5f, 0x69};
    QColor color_output{0x3c, 0xc8, 0x6e};
    QColor color_input{0x3d, 0xa5, 0xff};

    void ready() override;
    void ending() override;

    void configure(int port_type, const QString& port_path, const QString& icon_path);
    int port_type() const { return mPortType; }
    QString port_path() const { return mPortPath; }
    QString icon_path() const { return mIconPath; }
    QObject* port() const { return mPort; }
    QColor frame_color() const { return mFrameColor; }
    IoPortConfigGui* config_gui() const { return mConfigGui; }
    // The image that stands for the port.
    QImage icon_image() const;
    // The port's last path segment, shown under the icon.
    QString label_text() const;

    QVariant create_widget_config_string() override;
    bool load_widget_config_string(const QVariant& text) override;
    void _widget_frame_input(const platform::InputEvent& event) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void set_frame_color(const QColor& c);
    void show_label();

    int mPortType = -1;
    QString mPortPath;
    QString mIconPath;
    QPointer<QObject> mPort;
    QColor mFrameColor;
    QLabel* mIcon;
    QLabel* mLabel;
    ColorShape* mRaisedPanel;
    ColorShape* mColorFrame;
    QPointer<IoPortConfigGui> mConfigGui;
    bool mStarted = false;
    bool mNoticeWanted = false;
};

} // namespace oru_widgets
