#pragma once

#include "tuvi/lib/widget_contract.h"

#include <QPointer>
#include <QWidget>

namespace quib_host {

// A widget that a quib's factory made, in the shape the widget hosts expect:
// named by the quib's widget (or "quib_widget"), that widget filling the child
// "main_canvas". The hosts save no configuration of their own for it.
class QuibWidget : public QWidget, public tuvi::WidgetGuis {
    Q_OBJECT
  public:
    // Takes over `content`.
    explicit QuibWidget(QWidget* content);

    QObject* get_main_gui() override { return mContent; }
    QObject* get_config_gui() override { return nullptr; }
    QWidget* content() const { return mContent; }

  private:
    QPointer<QWidget> mContent;
};

} // namespace quib_host
