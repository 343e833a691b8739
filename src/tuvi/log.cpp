#include "log.h"

#include "tuvi.h"

namespace tuvi {

Q_LOGGING_CATEGORY(lc_core, "tuvi.core", QtWarningMsg)
Q_LOGGING_CATEGORY(lc_lib, "tuvi.lib", QtWarningMsg)
Q_LOGGING_CATEGORY(lc_wm, "tuvi.wm", QtWarningMsg)
Q_LOGGING_CATEGORY(lc_logger, "tuvi.logger", QtWarningMsg)
Q_LOGGING_CATEGORY(lc_services, "tuvi.services", QtWarningMsg)

void log_debug(QObject* source, const QVariant& content) {
    if (Tuvi* c = core())
        c->log_debug(source, content);
}

void log_notice(QObject* source, const QVariant& content) {
    if (Tuvi* c = core())
        c->log_notice(source, content);
}

void log_error(QObject* source, const QVariant& content) {
    if (Tuvi* c = core())
        c->log_error(source, content);
}

} // namespace tuvi
