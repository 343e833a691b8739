#pragma once

#include "gamepad_layouts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace tuvi {
class WidgetPanel;
}

namespace widget_panels {

// A vJoy controller as the router shows it: its port prefix (host/vjoy_server/
// vjoyN), "vJoy N" (with the host when several servers are connected) and the
// names of its input ports (axis_x, button1, ...).
struct VjoyTarget {
    QString prefix;
    QString label;
    QStringList ports;
};

// The controllers that have input ports now, by host and then by number.
QList<VjoyTarget> vjoy_targets();

using PortPair = std::pair<QString, QString>; // output path, input path

struct MadeGamepad {
    int widgets = 0;
    QList<PortPair> connections;
    QString error; // a widget type whose factory is missing
};

// Places the layout's widgets on the panel (its design size becomes the
// layout's) and, with a controller, gives the connections of their ports.
MadeGamepad fill_gamepad_panel(tuvi::WidgetPanel* panel, const GamepadLayout& layout,
                               const VjoyTarget* target);

// Makes the connections and keeps them in the I/O ports connector's saved list
// (only made when the connector does not run).
void keep_connections(const QList<PortPair>& connections);

} // namespace widget_panels
