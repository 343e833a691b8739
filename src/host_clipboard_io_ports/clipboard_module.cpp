#include "clipboard_module.h"

#include "host_clipboard_io_ports.h"
#include "platform/engine.h"
#include "platform/icons.h"
#include "platform/meta.h"
#include "platform/scene_registry.h"
#include "platform/system_info.h"
#include "rlib/rlib.h"

namespace host_clipboard_io_ports {

Q_LOGGING_CATEGORY(lc_clipboard, "tuvi.host_clipboard_io_ports", QtWarningMsg)

HostClipboardIoPorts::HostClipboardIoPorts() : mBackend(make_system_clipboard()) {
    setObjectName(QStringLiteral("host_clipboard_io_ports"));
}

HostClipboardIoPorts::~HostClipboardIoPorts() {
    ending();
}

QString HostClipboardIoPorts::port_prefix() {
    return QStringLiteral("localhost/") +
           platform::os_name().toLower().replace(QLatin1Char(' '), QLatin1Char('_')) +
           QStringLiteral("/clipboard");
}

void HostClipboardIoPorts::set_backend(std::unique_ptr<ClipboardBackend> backend) {
    if (backend)
        mBackend = std::move(backend);
}

void HostClipboardIoPorts::ready() {
    if (mInput || mOutput)
        return;
    const QString path = port_prefix() + QStringLiteral("/text");
    const QImage icon = platform::load_icon(QStringLiteral("data_router/icons/clipboard.svg"), 32);
    mInput = data_router::PortHandle::input(path);
    mOutput = data_router::PortHandle::output(path);
    for (QObject* port : {mInput.get(), mOutput.get()}) {
        if (!port)
            continue;
        platform::set_meta(port, QStringLiteral("data_type"), QStringLiteral("string"));
        platform::set_meta(port, QStringLiteral("port_id"), TEXT);
        platform::set_meta(port, QStringLiteral("icon32"), icon);
    }
    if (auto* in = mInput.input_port())
        connect(in, &data_router::InputPort::data_changed, this,
                &HostClipboardIoPorts::on_input_changed);
    if (auto* out = mOutput.output_port()) {
        connect(out, &data_router::OutputPort::data_access, this,
                &HostClipboardIoPorts::read_clipboard);
        connect(out, &data_router::OutputPort::connections_changed, this,
                &HostClipboardIoPorts::on_connections_changed);
    }
    qCDebug(lc_clipboard) << "ports at" << path;
}

void HostClipboardIoPorts::ending() {
    disconnect(mPollConn);
    mPollConn = {};
    mInput.reset();
    mOutput.reset();
}

void HostClipboardIoPorts::on_input_changed(const QVariant&, const QVariant& new_value) {
    const QString text = new_value.isNull() ? QString() : rlib::to_text(new_value);
    mBackend->set_text(text);
    auto* out = mOutput.output_port();
    if (out && out->is_connected())
        put_if_changed(text);
}

void HostClipboardIoPorts::on_connections_changed() {
    auto* out = mOutput.output_port();
    const bool wanted = out && out->is_connected();
    if (wanted == polling())
        return;
    if (!wanted) {
        disconnect(mPollConn);
        mPollConn = {};
        return;
    }
    if (auto* engine = platform::Engine::instance())
        mPollConn = connect(engine, &platform::Engine::fixed_step, this,
                            &HostClipboardIoPorts::read_clipboard);
}

void HostClipboardIoPorts::read_clipboard() {
    put_if_changed(mBackend->text());
}

void HostClipboardIoPorts::put_if_changed(const QString& text) {
    if (auto* out = mOutput.output_port())
        out->put_if_changed(text);
}

void register_scenes() {
    platform::register_scene<HostClipboardIoPorts>(MODULE_SCENE);
}

} // namespace host_clipboard_io_ports
