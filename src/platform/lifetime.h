#pragma once

#include <QtGlobal>
#include <memory>

namespace platform {

// "Is it still the same object?" for code that runs after a call that may free
// or restart its owner (a signal, a callback, a nested event loop step). The
// owner holds a Lifetime; a caller takes a Watch before the call and asks it
// afterwards. renew() starts a new generation: a reconnect, a new session.
// Works for objects that are not QObjects (a QPointer needs one).
class Lifetime {
    struct State {
        quint64 generation = 0;
        bool alive = true;
    };

  public:
    class Watch {
      public:
        // The owner has not been destroyed.
        bool alive() const { return mState->alive; }
        // Alive and not renewed since the watch was taken.
        bool same() const { return mState->alive && mState->generation == mGeneration; }

      private:
        friend class Lifetime;
        Watch(std::shared_ptr<const State> state, quint64 generation)
            : mState(std::move(state)), mGeneration(generation) {}
        std::shared_ptr<const State> mState;
        quint64 mGeneration;
    };

    Lifetime() = default;
    ~Lifetime() { mState->alive = false; }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Watch watch() const { return {mState, mState->generation}; }
    void renew() { ++mState->generation; }
    quint64 generation() const { return mState->generation; }

  private:
    std::shared_ptr<State> mState = std::make_shared<State>();
};

} // namespace platform
