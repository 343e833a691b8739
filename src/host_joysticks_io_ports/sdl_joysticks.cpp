#include "sdl_joysticks.h"

#include <SDL.h>
#include <algorithm>

namespace host_joysticks_io_ports::sdl {

bool start() {
    // SDL would turn SIGINT and SIGTERM into quit events nobody reads, so the
    // application could no longer be stopped by them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return false;
    // No events: nothing is queued between reads.
    SDL_JoystickEventState(SDL_IGNORE);
    return true;
}

void stop() {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void update() {
    SDL_JoystickUpdate();
}

QList<int> connected() {
    QList<int> ids;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id >= 0)
            ids.append(id);
    }
    return ids;
}

Controller::Controller(int instance_id) {
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_id) {
            mJoystick = SDL_JoystickOpen(i);
            break;
        }
}

Controller::~Controller() {
    if (mJoystick)
        SDL_JoystickClose(mJoystick);
}

bool Controller::attached() const {
    return mJoystick && SDL_JoystickGetAttached(mJoystick) == SDL_TRUE;
}

QString Controller::name() const {
    const char* n = mJoystick ? SDL_JoystickName(mJoystick) : nullptr;
    return n ? QString::fromUtf8(n) : QString();
}

double Controller::axis(int index) const {
    if (!attached() || index < 0 || index >= SDL_JoystickNumAxes(mJoystick))
        return 0.0;
    return std::clamp(SDL_JoystickGetAxis(mJoystick, index) / 32767.0, -1.0, 1.0);
}

bool Controller::button(int index) const {
    if (!attached() || index < 0 || index >= SDL_JoystickNumButtons(mJoystick))
        return false;
    return SDL_JoystickGetButton(mJoystick, index) != 0;
}

} // namespace host_joysticks_io_ports::sdl
