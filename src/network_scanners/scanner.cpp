#include "scanner.h"

#include "tuvi/tuvi.h"

namespace network_scanners {

void log_error(QObject* obj, const QString& text) {
    if (tuvi::Tuvi* core = tuvi::core())
        core->log_error(obj, text);
}

} // namespace network_scanners
