#pragma once

#include <memory>

class QObject;

// The ending rule: an object is ended in one way only.
//
// - Whoever owns an object ends it with end(): it leaves the tree now and is freed
//   at the end of the frame, so it may be ended inside its own click, signal or
//   timer (Qt still uses it when the handler returns). Never `delete` or
//   `deleteLater()` what others may hold, outside a destructor.
// - A destructor frees what it owns with `delete` (children go with their parent).
// - What is not a QObject goes through free_later(), or is held by a unique_ptr.
// - "Has it been ended?" is is_ended(obj), never a flag of one's own (mEnded).
// - "Is it still the same object?" after a call that may free or restart it: a
//   QPointer (freed) plus is_ended (ended) for a QObject, platform::Lifetime
//   (lifetime.h) for the rest and for generations (a reconnect).
// - Parts that go with their ended owner hear it through end_with_owner().
//
// tools/check-ending enforces the rule in src/; tools/ending-allowlist lists the
// justified exceptions, each with its reason.

namespace platform {

// Ends obj, the one way objects go: it leaves its parent (and with it the tree)
// now and is freed at the end of the frame, so it is safe inside obj's own
// events and signals. A Node hears `ending()` first. Without an engine the
// object goes by deleteLater. A widget is hidden and gives up the focus first, so
// a list may end the button whose click rebuilds it. Ending an object twice is
// harmless.
void end(QObject* obj);

// For a part that goes with its ended owner (its parent frees it): a Node hears
// `ending()` now, once, and is_ended(obj) holds from then on; obj stays where it
// is. A later end(obj) still takes it out of the tree and frees it, without a
// second `ending()`.
void end_with_owner(QObject* obj);

// True once end() or end_with_owner() was called for obj (it may still exist
// until the frame ends).
bool is_ended(const QObject* obj);

// Frees what is not a QObject at the end of the frame, like end() (for example
// what a running call of its own still uses). Without an engine it goes after
// the current event, without an application at once.
void free_at_end_of_frame(std::shared_ptr<void> keep);
template <class T> void free_later(std::unique_ptr<T> obj) {
    if (obj)
        free_at_end_of_frame(std::shared_ptr<T>(std::move(obj)));
}

} // namespace platform
