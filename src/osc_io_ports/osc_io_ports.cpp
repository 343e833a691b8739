#include "osc_io_ports.h"

#include "osc_config_gui.h"
#include "osc_endpoint.h"
#include "platform/end.h"
#include "platform/engine.h"
#include "platform/icons.h"
#include "platform/meta.h"
#include "rlib/rlib.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/log.h"

namespace osc_io_ports {

OscIoPorts::OscIoPorts() {
    setObjectName(QStringLiteral("osc_io_ports"));
    mGui = new OscConfigGui;
    mGui->apply = [this](const QString& host, int port, int listen_port) {
        configure(host, port, listen_port);
    };
    mGui->send_all = [this] { send_all(); };
    auto* canvas = new tuvi::Canvas(this);
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->set_content(mGui);
    mCanvas = canvas;
    mGui->show_status(QStringLiteral("No target yet: enter the target and press Apply."));
}

void OscIoPorts::ready() {
    if (mTask.is_added())
        return;
    QPointer<OscIoPorts> self(this);
    mTask.set_name(QStringLiteral("OSC"));
    mTask.set_icon(platform::load_icon(QStringLiteral("osc_io_ports/osc.svg")));
    mTask.set_canvas(mCanvas);
    mTask.set_ops({{}, platform::FuncRef::make([self] {
                       if (!self)
                           return;
                       self->forget_target();
                       platform::end(self);
                   })});
    mTask.add();
}

OscIoPorts::~OscIoPorts() = default;

bool OscIoPorts::configure(const QString& host, int port, int listen_port) {
    mAddresses.clear();
    mEndpoint.reset();
    mPending.clear();
    mPendingOrder.clear();
    mHost = host;
    mPort = port;
    mError.clear();
    mEndpoint = std::make_unique<OscEndpoint>();
    connect(mEndpoint.get(), &OscEndpoint::message_received, this, &OscIoPorts::received);
    connect(mEndpoint.get(), &OscEndpoint::malformed_noted, this,
            [this](const QString& source, qint64 dropped) {
                tuvi::log_notice(this, QStringLiteral("Dropped %1 malformed OSC packet(s) from %2")
                                           .arg(dropped)
                                           .arg(source));
            });
    connect(mEndpoint.get(), &OscEndpoint::foreign_noted, this,
            [this](const QString& source, qint64 dropped) {
                tuvi::log_notice(this, QStringLiteral("Ignored %1 OSC packet(s) from %2, which is "
                                                      "not the target %3")
                                           .arg(dropped)
                                           .arg(source, mHost));
            });
    mTask.set_name(QStringLiteral("OSC ") + host + QLatin1Char(':') + QString::number(port));
    const bool ok = mEndpoint->listen(listen_port, &mError) && mEndpoint->set_target(host, port);
    mGui->show_settings(host, port, ok ? listening_port() : listen_port);
    refresh_gui();
    if (!ok) {
        if (mError.isEmpty())
            mError = QStringLiteral("Could not use the OSC target %1:%2").arg(host).arg(port);
        tuvi::log_error(this, mError);
        mGui->show_status(mError);
        return false;
    }
    mGui->show_status(QStringLiteral("Sending to %1:%2, listening on UDP port %3.")
                          .arg(host)
                          .arg(port)
                          .arg(listening_port()));
    keep_target({host, port, listening_port()});
    return true;
}

void OscIoPorts::keep_target(const OscTarget& target) {
    if (target == mSaved)
        return;
    QString problem;
    const bool saved = saved_targets::keep(target, mSaved, &problem);
    if (!problem.isEmpty())
        tuvi::log_error(this, QStringLiteral("OSC targets: ") + problem);
    if (saved)
        mSaved = target;
}

void OscIoPorts::forget_target() {
    if (mSaved.host.isEmpty())
        return;
    QString problem;
    saved_targets::forget(mSaved, &problem);
    if (!problem.isEmpty())
        tuvi::log_error(this, QStringLiteral("OSC targets: ") + problem);
    mSaved = {};
}

int OscIoPorts::listening_port() const {
    return mEndpoint ? mEndpoint->listening_port() : 0;
}

QString OscIoPorts::port_prefix() const {
    return ROOT + QLatin1Char('/') + mHost + QLatin1Char('_') + QString::number(mPort);
}

OscIoPorts::Address* OscIoPorts::ports_of(const QString& address) {
    auto it = mAddresses.find(address);
    if (it != mAddresses.end())
        return &it->second;
    if (!is_valid_address(address) || !data_router::router())
        return nullptr;
    const QString path = port_prefix() + address;
    Address a;
    a.output = data_router::PortHandle::output(path);
    a.input = data_router::PortHandle::input(path);
    if (auto* in = a.input.input_port())
        connect(in, &data_router::InputPort::data_changed, this,
                [this, address](const QVariant&, const QVariant& v) { queue(address, v); });
    return &mAddresses.emplace(address, std::move(a)).first->second;
}

bool OscIoPorts::add_address(const QString& address) {
    const bool known = mAddresses.count(address) > 0;
    Address* a = ports_of(address);
    if (a && !known)
        refresh_gui_later();
    return a != nullptr;
}

QStringList OscIoPorts::addresses() const {
    QStringList out;
    for (const auto& [address, ports] : mAddresses)
        out.append(address);
    return out;
}

QVariant OscIoPorts::last_value(const QString& address) const {
    const auto it = mAddresses.find(address);
    if (it == mAddresses.end() || !it->second.output.output_port())
        return {};
    return it->second.output.output_port()->get_data();
}

void OscIoPorts::received(const OscMessage& message) {
    Address* a = ports_of(message.address);
    if (!a)
        return;
    if (auto* out = a->output.output_port()) {
        platform::set_meta(out, TYPE_META, message.types);
        out->put_data(message.value);
    }
    refresh_gui_later();
}

void OscIoPorts::refresh_gui_later() {
    if (mRefreshAsked)
        return;
    auto* engine = platform::Engine::instance();
    if (!engine) {
        refresh_gui();
        return;
    }
    mRefreshAsked = true;
    engine->defer([self = QPointer<OscIoPorts>(this)] {
        if (self)
            self->refresh_gui();
    });
}

void OscIoPorts::refresh_gui() {
    mRefreshAsked = false;
    QList<QPair<QString, QString>> rows;
    for (const auto& [address, ports] : mAddresses) {
        const QVariant v = last_value(address);
        rows.append({address, v.isNull() ? QStringLiteral("–") : rlib::to_text(v)});
    }
    mGui->show_addresses(rows);
}

void OscIoPorts::queue(const QString& address, const QVariant& value) {
    if (!mPending.contains(address))
        mPendingOrder.append(address);
    mPending.insert(address, value);
    if (mFlushAsked)
        return;
    if (auto* engine = platform::Engine::instance()) {
        mFlushAsked = true;
        engine->defer([self = QPointer<OscIoPorts>(this)] {
            if (self)
                self->flush();
        });
    } else {
        flush();
    }
}

void OscIoPorts::flush() {
    mFlushAsked = false;
    const QStringList order = std::exchange(mPendingOrder, {});
    const QHash<QString, QVariant> pending = std::exchange(mPending, {});
    for (const QString& address : order)
        if (mEndpoint && mEndpoint->send(address, pending.value(address)))
            ++mSent;
}

void OscIoPorts::send_all() {
    for (auto& [address, ports] : mAddresses)
        if (auto* in = ports.input.input_port())
            if (!in->get_data().isNull())
                queue(address, in->get_data());
}

void OscIoPorts::ending() {
    mTask.reset();
    mAddresses.clear();
    mEndpoint.reset();
}

} // namespace osc_io_ports
