#pragma once

#include "widget_container.h"
#include "widget_host.h"

namespace tuvi {

class WidgetPanel;

// The host API of one panel: widget-frame input and overlay drawing.
class PanelHostApi : public HostApiBase {
    Q_OBJECT
  public:
    explicit PanelHostApi(WidgetPanel* panel);

  protected:
    // The nearest widget frame above the object.
    QObject* frame_input_source(QObject* obj) const override;
};

// Holds widgets in containers on a free-form surface, routes up to eight
// fingers to their frames, draws an overlay for the widgets that ask, and saves
// and loads its containers as a JSON file.
//
//   auto* panel = new tuvi::WidgetPanel(parent_widget);
//   platform::make_ready(panel);           // joins the canvas input
//   panel->set_io_ports_path_prefix("tuvi/widget_panel_1/");
//   panel->add_widget(factory_task_id, {0, 0});
//   panel->save_to_file(path);
class WidgetPanel : public WidgetHostOf<WidgetContainer> {
    Q_OBJECT
  public:
    explicit WidgetPanel(QWidget* parent = nullptr);

    PanelHostApi* host_api() const { return mApi; }

  protected:
    // The widget root's own name, "." and the smallest free number from 1.
    QString new_widget_name(QObject* widget, const QVariantMap& factory) const override;
    void send_point(ContainerBase* c, int slot, const QPointF& local,
                    std::optional<bool> down) override;

  private:
    PanelHostApi* mApi;
};

// The point of a panel position in the container's frame coordinates.
QPointF frame_point(const WidgetContainer* container, const QPointF& panel_pos);

} // namespace tuvi
