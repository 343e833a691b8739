#pragma once

#include "clipboard_backend.h"
#include "data_router/port_handle.h"
#include "platform/node.h"

#include <QObject>
#include <QVariant>
#include <memory>

namespace host_clipboard_io_ports {

// Publishes the system clipboard's text as an input and an output port below
// "localhost/<os>/clipboard". The clipboard is read only when the output port is
// read, and at the fixed rate while the output port has a connection.
class HostClipboardIoPorts : public QObject, public platform::Node {
    Q_OBJECT
  public:
    static constexpr int TEXT = 0;

    HostClipboardIoPorts();
    ~HostClipboardIoPorts() override;

    void ready() override;
    void ending() override;

    // "localhost/" + the OS name in lower case, blanks as "_", + "/clipboard".
    static QString port_prefix();

    // Replaces the clipboard the module talks to (tests).
    void set_backend(std::unique_ptr<ClipboardBackend> backend);

    data_router::InputPort* input_port() const { return mInput.input_port(); }
    data_router::OutputPort* output_port() const { return mOutput.output_port(); }
    bool polling() const { return bool(mPollConn); }

  private:
    void on_input_changed(const QVariant& old_value, const QVariant& new_value);
    void on_connections_changed();
    // Puts the clipboard's text on the output port when it differs.
    void read_clipboard();
    void put_if_changed(const QString& text);

    std::unique_ptr<ClipboardBackend> mBackend;
    data_router::PortHandle mInput;
    data_router::PortHandle mOutput;
    QMetaObject::Connection mPollConn;
};

} // namespace host_clipboard_io_ports
