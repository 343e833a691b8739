#pragma once

#include <QLoggingCategory>
#include <QVariant>

class QObject;

namespace tuvi {

// Entries of the system's log, from `source`, through the core of this process
// (nothing happens without one).
void log_debug(QObject* source, const QVariant& content);
void log_notice(QObject* source, const QVariant& content);
void log_error(QObject* source, const QVariant& content);

// Developer traces, one category per part of the core (apart from the system's log);
// debug traces are off unless QT_LOGGING_RULES turns them on ("tuvi.wm.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lc_core)
Q_DECLARE_LOGGING_CATEGORY(lc_lib)
Q_DECLARE_LOGGING_CATEGORY(lc_wm)
Q_DECLARE_LOGGING_CATEGORY(lc_logger)
Q_DECLARE_LOGGING_CATEGORY(lc_services)

} // namespace tuvi
