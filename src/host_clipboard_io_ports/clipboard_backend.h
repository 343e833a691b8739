#pragma once

#include <QString>
#include <memory>

namespace host_clipboard_io_ports {

// The system clipboard as the module uses it.
class ClipboardBackend {
  public:
    virtual ~ClipboardBackend() = default;
    virtual QString text() = 0;
    virtual void set_text(const QString& text) = 0;
};

// The application's clipboard (QGuiApplication::clipboard()).
std::unique_ptr<ClipboardBackend> make_system_clipboard();

} // namespace host_clipboard_io_ports
