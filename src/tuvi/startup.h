#pragma once

#include "platform/node.h"

#include <QObject>
#include <QStringList>

namespace tuvi {

// The main scene: spawns the start-up modules in order, then removes itself.
class Startup : public QObject, public platform::Node {
    Q_OBJECT
public:
    Startup();
    void ready() override;

    static const QStringList MODULES;
};

} // namespace tuvi
