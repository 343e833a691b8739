#include "startup.h"

#include "platform/end.h"
#include "tuvi.h"

namespace tuvi {

// The window manager shows each task as it is added: the remote connector comes
// last, so its task is the one on screen when the application has started.
const QStringList Startup::MODULES = {
    QStringLiteral("host_clipboard_io_ports"),
    QStringLiteral("host_sensors_io_ports"),
    QStringLiteral("host_joysticks_io_ports"),
    QStringLiteral("pointer_io_ports"),
    QStringLiteral("oru_widgets"),
    QStringLiteral("io_ports_connector"),
    QStringLiteral("widget_panels"),
    QStringLiteral("widget_grid"),
    QStringLiteral("virtual_gamepads"),
    QStringLiteral("remote_connector"),
};

QStringList open_command_line_urls(Tuvi* core, const QStringList& urls) {
    QStringList unhandled;
    if (!core)
        return unhandled;
    for (const QString& url : urls) {
        if (core->open(url))
            continue;
        const QString message = QStringLiteral("no handler for URL ") + url;
        core->log_error(core, message);
        unhandled << QStringLiteral("tuvi: ") + message;
    }
    return unhandled;
}

Startup::Startup() {
    setObjectName(QStringLiteral("startup"));
}

void Startup::ready() {
    // A module that fails to spawn is logged by the core; the others still start.
    if (Tuvi* c = core())
        for (const QString& name : MODULES)
            c->spawn_module(name);
    platform::end(this);
}

} // namespace tuvi
