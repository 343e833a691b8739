#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

namespace data_router {
class InputPort;
}

namespace widget_panels {

class HostsModule;

// Which panel was last made for each vJoy controller (by its port prefix), kept
// in etc/gamepad_panels.json; when a controller's ports appear again (its client
// connects), that panel is shown in front if it is still listed and not hidden.
class GamepadMemory : public QObject {
    Q_OBJECT
  public:
    static inline const QString FILE_PATH = QStringLiteral("etc/gamepad_panels.json");

    GamepadMemory(HostsModule* module, QObject* parent);

    void remember(const QString& controller_prefix, const QString& panel_id);
    QString panel_for(const QString& controller_prefix) const {
        return mPanels.value(controller_prefix);
    }

  signals:
    // The panel was brought to the front for its controller.
    void panel_opened(const QString& panel_id);

  private:
    void load();
    void on_port_added(data_router::InputPort* port);
    void on_port_removed(const QString& path);
    void open(const QString& controller_prefix);

    QPointer<HostsModule> mModule;
    QMap<QString, QString> mPanels;  // controller prefix -> panel id
    QHash<QString, int> mPortCounts; // input ports of each controller now
};

} // namespace widget_panels
