#pragma once
// What the probe widgets of widget host tests share: an output port "value"
// under the widget's prefix, a configuration text that records what it was
// loaded with, and the origins its overlay was drawn at.

#include "data_router/port_handle.h"
#include "platform/node.h"
#include "tuvi/lib/widget_contract.h"

#include <QPainter>
#include <QPointF>
#include <QVariant>
#include <QWidget>

namespace tuvi_test {

class ProbeBase : public QWidget,
                  public platform::Node,
                  public tuvi::WidgetConfig,
                  public tuvi::WidgetFrameInputReceiver,
                  public tuvi::OverlayDrawer {
  public:
    void ending() override { port.reset(); }
    QVariant create_widget_config_string() override { return config; }
    bool load_widget_config_string(const QVariant& text) override {
        loaded << text;
        config = text;
        return true;
    }
    void _overlay_draw(QPainter* p) override {
        overlay_origins << p->transform().map(QPointF(0, 0));
    }

    QVariantList loaded;
    QVariant config = QStringLiteral("");
    QList<QPointF> overlay_origins;
    data_router::PortHandle port;
    bool frame_input = false;

  protected:
    // Opens the port when the host gave the widget a prefix.
    void open_port() {
        const QString prefix = tuvi::widget_ports_prefix(this);
        if (!prefix.isNull())
            port = data_router::PortHandle::output(prefix + QStringLiteral("/value"));
    }
};

} // namespace tuvi_test
