#pragma once

#include <QList>
#include <QString>

struct _SDL_Joystick;

namespace host_joysticks_io_ports::sdl {

// SDL's joystick subsystem, without its event queue: states change only when
// update() is called. Each start() is matched by one stop().
bool start();
void stop();

// Refreshes the states of the open controllers and the list of connected ones.
void update();
// Instance ids of the connected controllers, in SDL's order.
QList<int> connected();

// An open controller; null when it is gone.
class Controller {
  public:
    explicit Controller(int instance_id);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    bool is_open() const { return mJoystick != nullptr; }
    bool attached() const;
    QString name() const;
    // -1 to 1; 0 for axes the controller does not have.
    double axis(int index) const;
    bool button(int index) const;

  private:
    _SDL_Joystick* mJoystick = nullptr;
};

} // namespace host_joysticks_io_ports::sdl
