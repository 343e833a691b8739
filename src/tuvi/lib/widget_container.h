#pragma once

#include "widget_container_base.h"

namespace tuvi {

class WidgetFrame;

// One widget on a panel: the widget's frame turned by the orientation covers
// the container exactly; the frame turns touches into widget-frame input.
class WidgetContainer : public ContainerBase {
    Q_OBJECT
  public:
    explicit WidgetContainer(QWidget* parent = nullptr);
    ~WidgetContainer() override;

    WidgetFrame* get_widget_frame() const { return mFrame; }

    bool has_view() const override { return true; }
    QSizeF view_size() const override;

  protected:
    bool accepts(QObject*) const override { return true; }
    QStringList prefix_keys() const override;
    void place_widget(QObject* widget) override;
    // A panel's containers draw no margin: the frame covers the container.
    void lay_out_view() override;

  private:
    WidgetFrame* mFrame;
};

} // namespace tuvi
