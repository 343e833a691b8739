#pragma once

#include <QString>

namespace quib_host {

// Script source evaluating to a function (global, relay, max_bytes, max_chars)
// that the runtime calls once on a fresh engine, before any quib code:
// - signal connections made by the script (`signal.connect(fn)`, `(obj, fn)`
//   too) run their handler through relay(fn, this, arguments, where), so every entry
//   into quib code passes the runtime's watchdog; disconnect finds the same
//   wrapper; relay also gets "file:line" of the connect call, as the place
//   to name when the handler has to be interrupted;
// - buffers, typed arrays and strings made in one native step are bounded
//   (RangeError above max_bytes or max_chars), which a watchdog can not stop
//   in the middle.
QString sandbox_prelude();

} // namespace quib_host
