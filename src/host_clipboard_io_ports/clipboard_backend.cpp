#include "clipboard_backend.h"

#include <QClipboard>
#include <QGuiApplication>

namespace host_clipboard_io_ports {

namespace {
class SystemClipboard : public ClipboardBackend {
  public:
    QString text() override {
        QClipboard* c = QGuiApplication::clipboard();
        return c ? c->text() : QString();
    }
    void set_text(const QString& text) override {
        if (QClipboard* c = QGuiApplication::clipboard())
            c->setText(text);
    }
};
} // namespace

std::unique_ptr<ClipboardBackend> make_system_clipboard() {
    return std::make_unique<SystemClipboard>();
}

} // namespace host_clipboard_io_ports
