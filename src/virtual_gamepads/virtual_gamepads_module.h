#pragma once

#include <QObject>

namespace virtual_gamepads {

class WidgetsFactory;

// The module "virtual_gamepads": holds the widgets factory.
class VirtualGamepadsModule : public QObject {
    Q_OBJECT
  public:
    VirtualGamepadsModule();
    WidgetsFactory* widgets_factory() const { return mFactory; }

  private:
    WidgetsFactory* mFactory;
};

// Registers the module scene and the action widget scene.
void register_scenes();

} // namespace virtual_gamepads
