#pragma once

#include "data_router/port_handle.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

namespace orvel_vnc {

class Connection;

// Publishes an established connection in the data router under a prefix named
// after its host: the framebuffer, bell and clipboard as output ports; the
// pointer, buttons, keyboard and clipboard as input ports. The ports go on an
// error and come back when a retry establishes the connection again.
// "framebuffer/image" (the desktop with the cursor blended in) is built only
// when read or while connected.
class ConnectionIoPorts : public QObject {
    Q_OBJECT
  public:
    enum PortClass {
        CLIPBOARD_TEXT,
        TYPE_TEXT,
        PRESS_KEY,
        RELEASE_KEY,
        POS_XY,
        POS_X,
        POS_Y,
        SPEED_XY,
        SPEED_X,
        SPEED_Y,
        BUTTON_PRESSED
    };

    explicit ConnectionIoPorts(QObject* parent = nullptr);
    ~ConnectionIoPorts() override;

    Q_INVOKABLE void initialize(QObject* connection);

    // The prefix for a host, a server port and a desktop name (before the
    // router turns ":" into "_"), and the prefix of this connection.
    static QString port_prefix(const QString& host, int port, const QString& address,
                               const QString& desktop_name);
    QString port_prefix() const;

    data_router::OutputPort* get_output_port(const QString& name) const;
    data_router::InputPort* get_input_port(const QString& name) const;
    int port_count() const { return int(mOutputs.size() + mInputs.size()); }
    // Builds the image port's value anew when the desktop or the cursor changed.
    void refresh_image();
    // Removes every port made so far.
    void remove_ports();
    // Counts images built (for tests).
    int images_built() const { return mImagesBuilt; }

  private:
    void on_established();
    // framebuffer/width, height and size from the connection's desktop size.
    void put_size();
    void on_input(const QString& name, int port_class, int button, const QVariant& value);
    void add_output(const QString& prefix, const QString& name, const QString& data_type);
    void add_input(const QString& prefix, const QString& name, const QString& data_type,
                   int port_class, int button = 0);
    bool image_wanted() const;

    QPointer<Connection> mConnection;
    struct Port {
        QString name;
        data_router::PortHandle handle;
    };
    std::vector<Port> mOutputs;
    std::vector<Port> mInputs;
    QImage mDesktopImage;
    QImage mCursorImage;
    bool mDesktopDirty = true;
    bool mCursorDirty = true;
    int mImagesBuilt = 0;
};

} // namespace orvel_vnc
