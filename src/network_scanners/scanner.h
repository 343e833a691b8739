#pragma once

#include "platform/node.h"
#include "tuvi/log.h"

#include <QLoggingCategory>
#include <QObject>
#include <QVariantMap>

namespace network_scanners {

// A scanner starts scanning when it becomes ready and stops everything
// (sockets, timers, children) when it is destroyed.
class Scanner : public QObject, public platform::Node {
    Q_OBJECT
public:
    using QObject::QObject;

    // Stops every socket and timer at once; the scanner is destroyed soon after
    // and reports nothing more.
    virtual void halt() {}
    // An ended scanner halts at once.
    void ending() override { halt(); }

signals:
    void service_discovered(const QVariantMap& record);
};

using tuvi::log_error;

// Developer traces of the scanners.
Q_DECLARE_LOGGING_CATEGORY(lc_scanners)

} // namespace network_scanners
