#pragma once
// A window manager for widget host tests: it only holds the dangling controls
// the test gives it (or a widget picks up), by finger.

#include "tuvi/lib/input_dispatch.h"
#include "tuvi/tuvi.h"

#include <QMap>
#include <QObject>
#include <QWidget>

namespace tuvi_test {

class FakeWm : public QObject, public tuvi::CoreGui {
  public:
    QMap<int, QWidget*> dangling;
    void install_root_canvas(QWidget*) override {}
    QObject* view_of(QObject* obj) const override { return tuvi::view_of(obj); }
    void pick_up_control(QWidget* control, int index) override { dangling.insert(index, control); }
    QWidget* get_dangling_control(int index) const override { return dangling.value(index); }
};

} // namespace tuvi_test
