#include "widget_container.h"

#include "widget_contract.h"
#include "widget_frame.h"

#include <QLabel>

namespace tuvi {

WidgetContainer::WidgetContainer(QWidget* parent) : ContainerBase(parent) {
    mFrame = new WidgetFrame(this);
    product_id_label()->raise();
    set_rect(QRect(QPoint(0, 0), DEFAULT_SIZE));
}

WidgetContainer::~WidgetContainer() = default;

QSizeF WidgetContainer::view_size() const {
    return mFrame->frame_size();
}

QStringList WidgetContainer::prefix_keys() const {
    return {widget_meta::PREFIX};
}

void WidgetContainer::place_widget(QObject* widget) {
    mFrame->set_widget(widget);
}

void WidgetContainer::lay_out_view() {
    mFrame->lay_out(QSizeF(size()), get_widget_orientation());
}

} // namespace tuvi
