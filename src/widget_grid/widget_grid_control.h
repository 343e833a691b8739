#pragma once

#include "canvas_container.h"
#include "tuvi/lib/widget_host.h"

#include <QPointer>

namespace widget_grid {

class WidgetGridControl;

// The host API of one grid: canvas input, widget-frame input made from the
// canvas input of the widget's canvas, and overlay drawing.
class GridHostApi : public tuvi::HostApiBase {
    Q_OBJECT
  public:
    explicit GridHostApi(WidgetGridControl* grid);
    void enable_canvas_input(QObject* obj) override;
    void disable_canvas_input(QObject* obj) override;

  protected:
    // For an object in a container of the grid: the bridge that turns the
    // touches of its widget's canvas into widget-frame input.
    QObject* frame_input_source(QObject* obj) const override;
};

// A widget host whose widgets draw into canvases of their own: touches reach a
// widget's canvas through the canvas input protocol in the widget's unturned
// coordinates, and keys go to the widget of the container pressed last (the
// keyboard container).
//
//   auto* grid = new widget_grid::WidgetGridControl(parent_widget);
//   platform::make_ready(grid);
//   grid->set_io_ports_path_prefix("tuvi/widget_grid_1/");
//   grid->add_widget(factory_task_id, {0, 0});
class WidgetGridControl : public tuvi::WidgetHostOf<CanvasContainer> {
    Q_OBJECT
  public:
    explicit WidgetGridControl(QWidget* parent = nullptr);

    GridHostApi* host_api() const { return mApi; }
    // The container pressed last, or null (also once it is gone).
    CanvasContainer* keyboard_container() const { return mKeyboard; }

  protected:
    // The factory's product name in lower case with "_" for blanks, followed by
    // the smallest free number from 1.
    QString new_widget_name(QObject* widget, const QVariantMap& factory) const override;
    void send_point(tuvi::ContainerBase* c, int slot, const QPointF& local,
                    std::optional<bool> down) override;
    void pressed(tuvi::ContainerBase* c) override;
    void key_input(const platform::InputEvent& event) override;
    bool takes_drops(const tuvi::ContainerBase* c) const override;

  private:
    GridHostApi* mApi;
    QPointer<CanvasContainer> mKeyboard;
};

} // namespace widget_grid
