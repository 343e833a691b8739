#pragma once

#include "platform/node.h"

#include <QObject>
#include <QStringList>

namespace tuvi {

class Tuvi;

// Opens the URLs given on the command line, in order. Each one no handler takes
// is logged as an error; the returned lines ("tuvi: no handler for URL ...")
// are for standard error.
QStringList open_command_line_urls(Tuvi* core, const QStringList& urls);

// The main scene: spawns the start-up modules in order, then removes itself.
class Startup : public QObject, public platform::Node {
    Q_OBJECT
public:
    Startup();
    void ready() override;

    static const QStringList MODULES;
};

} // namespace tuvi
