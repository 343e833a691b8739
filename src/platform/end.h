#pragma once

class QObject;

namespace platform {

// Ends obj, the one way objects go: it leaves its parent (and with it the tree)
// now and is freed at the end of the frame, so it is safe inside obj's own
// events and signals. A Node hears `ending()` first. Without an engine the
// object goes by deleteLater. A widget is hidden and gives up the focus first, so
// a list may end the button whose click rebuilds it. Ending an object twice is
// harmless.
void end(QObject* obj);

// True once end() was called for obj (it may still exist until the frame ends).
bool is_ended(const QObject* obj);

} // namespace platform
