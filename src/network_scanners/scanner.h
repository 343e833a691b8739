#pragma once

#include "platform/node.h"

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

signals:
    void service_discovered(const QVariantMap& record);
};

// Logs an error through the core, with obj as the source.
void log_error(QObject* obj, const QString& text);

} // namespace network_scanners
