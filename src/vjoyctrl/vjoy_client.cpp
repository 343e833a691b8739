#include "vjoy_client.h"

#include "connection.h"
#include "gui_seams.h"
#include "open_connection_dialog.h"
#include "platform/end.h"
#include "status_panel.h"
#include "platform/engine.h"
#include "platform/func_ref.h"
#include "platform/icons.h"
#include "platform/meta.h"
#include "platform/node.h"
#include "tuvi/lib/scroller.h"
#include "tuvi/tuvi.h"
#include "update_packet.h"
#include "value_conversion.h"
#include "vjoyctrl.h"

#include <QHostInfo>
#include <QUdpSocket>
#include <algorithm>

namespace vjoyctrl {

namespace {
const QString CONTROLLER_NAME = QStringLiteral("vjoy_controller");

QObject* named_child(QObject* parent, const QString& name) {
    auto* obj = new QObject(parent);
    obj->setObjectName(name);
    return obj;
}

// A decimal word in lo..hi, or -1.
int ranged_word(const QString& word, int lo, int hi) {
    const auto v = parse_int_word(word);
    return v && *v >= lo && *v <= hi ? int(*v) : -1;
}
} // namespace

VjoyClient::VjoyClient() {
    setObjectName(QStringLiteral("vjoy_client"));
    mIcon = named_child(this, QStringLiteral("icon"));
    platform::set_meta(mIcon, QStringLiteral("image"), platform::load_icon(icon_path()));
    mGui = new VjoyClientGui;
    mCanvas = make_task_canvas(mGui, this);
    mControllers = named_child(this, QStringLiteral("controllers"));
    mConnection = new Connection(this);
    mUpdatePacket = new UpdatePacket(this);
    mUdp = new QUdpSocket(this);
    mUdp->setObjectName(QStringLiteral("udp_socket"));
}

VjoyClient::~VjoyClient() {
    // The controllers remove their ports; the task (mTask) goes before its canvas.
    delete mControllers;
    mControllers = nullptr;
}

QImage VjoyClient::icon() const { return platform::get_meta(mIcon, QStringLiteral("image")).value<QImage>(); }

OpenConnectionDialog* VjoyClient::dialog() const { return mGui->get_open_connection_dialog(); }

StatusPanel* VjoyClient::status_panel() const { return mGui->get_status_panel(); }

void VjoyClient::ready() {
    auto* c = tuvi::core();
    connect(dialog(), &OpenConnectionDialog::cancel_button_pressed, this, &VjoyClient::kill);
    connect(dialog(), &OpenConnectionDialog::connect_button_pressed, this, &VjoyClient::connect_to_server);

    if (c) {
        QString own_path = platform::absolute_path(this);
        const QString core_path = platform::absolute_path(c) + QLatin1Char('/');
        if (own_path.startsWith(core_path))
            own_path.remove(0, core_path.size());
        mLogger = spawn_filtered_logger(own_path);
    }

    connect(mConnection, &Connection::message_received, this, &VjoyClient::on_message_received);
    connect(mConnection, &Connection::status_changed, this, &VjoyClient::show_status);
    connect(status_panel(), &StatusPanel::retry_pressed, this, &VjoyClient::retry);
    platform::make_ready(mGui->status_scroller());

    // The ops button closes the client (and its logger with it).
    QPointer<VjoyClient> self(this);
    mTask.set_name(QStringLiteral("vJoy Client"));
    mTask.set_icon(icon());
    mTask.set_canvas(mCanvas);
    mTask.set_ops({{}, platform::FuncRef::make([self] {
                       if (self)
                           self->kill();
                   })});
    mTask.add();
}

void VjoyClient::connect_to_server(const QString& address, int port) {
    if (platform::is_ended(this))
        return;
    mServerAddress = address;
    mServerTcpPort = port;
    mConnectedOnce = false;
    mConnectFailure.clear();
    if (!mConnection->connect_to_server(address, port)) {
        mConnectFailure = mConnection->failure_text();
        tuvi::log_error(this, QStringLiteral("Failed to initialize connection: ") + mConnectFailure);
    }
    resolve_server_address();
    dialog()->hide();
    status_panel()->show();
    show_status();
    show_controllers();
}

void VjoyClient::retry() {
    if (!platform::is_ended(this) && !mServerAddress.isNull())
        connect_to_server(mServerAddress, mServerTcpPort);
}

void VjoyClient::show_status() {
    if (platform::is_ended(this))
        return;
    const QString target = rlib::endpoint_text(mServerAddress, mServerTcpPort);
    StatusPanel* panel = status_panel();
    if (!mConnectFailure.isEmpty()) {
        panel->set_state(mConnectFailure, true);
        return;
    }
    switch (mConnection->get_status()) {
    case Connection::STATUS_CONNECTING:
        panel->set_state(QStringLiteral("Connecting to ") + target, false);
        break;
    case Connection::STATUS_CONNECTED:
        mConnectedOnce = true;
        if (mClientId >= 0 && !mServerHostname.isEmpty())
            panel->set_state(QStringLiteral("Connected to ") + mServerHostname +
                                 QStringLiteral(" (client ") + QString::number(mClientId) +
                                 QLatin1Char(')'),
                             false);
        else
            panel->set_state(QStringLiteral("Connected to ") + target, false);
        break;
    case Connection::STATUS_NONE:
    case Connection::STATUS_ERROR: {
        rlib::NetFailure f = mConnection->failure();
        if (f.kind == rlib::NetFailure::Kind::Socket)
            f.established = f.established || mConnectedOnce;
        panel->set_state(rlib::net_failure_text(mServerAddress, mServerTcpPort,
                                                Connection::server_kind(), f),
                         true);
        break;
    }
    }
}

void VjoyClient::show_controllers() {
    if (platform::is_ended(this))
        return;
    QStringList lines;
    for (VjoyController* ctrl : controllers()) {
        const QStringList axes = ctrl->enabled_axes();
        const int buttons = ctrl->num_buttons();
        if (axes.isEmpty() && buttons == 0)
            continue;
        QString line =
            QStringLiteral("vJoy ") + QString::number(ctrl->get_id()) + QStringLiteral(": ");
        line += axes.isEmpty() ? QStringLiteral("no axes")
                               : QStringLiteral("axes ") + axes.join(QStringLiteral(", "));
        line += QStringLiteral(", ") + QString::number(buttons) +
                (buttons == 1 ? QStringLiteral(" button") : QStringLiteral(" buttons"));
        lines << line;
    }
    status_panel()->set_controllers(lines, mSending);
}

void VjoyClient::resolve_server_address() {
    mServerUdpAddress.clear();
    if (mLookupId >= 0)
        QHostInfo::abortHostLookup(mLookupId);
    mLookupId = -1;
    if (mServerUdpAddress.setAddress(mServerAddress) || mServerAddress.isEmpty())
        return;
    mLookupId = QHostInfo::lookupHost(mServerAddress, this, [this](const QHostInfo& info) {
        if (info.lookupId() != mLookupId)
            return;
        mLookupId = -1;
        const auto addresses = info.addresses();
        auto it = std::find_if(addresses.begin(), addresses.end(), [](const QHostAddress& a) {
            return a.protocol() == QAbstractSocket::IPv4Protocol;
        });
        if (it == addresses.end())
            it = addresses.begin();
        if (it != addresses.end())
            mServerUdpAddress = *it;
        else
            tuvi::log_error(this, QStringLiteral("Unable to resolve server address ") +
                                      mServerAddress +
                                      QStringLiteral(" for the update packets: host not found"));
    });
}

QList<VjoyController*> VjoyClient::controllers() const {
    QList<VjoyController*> out;
    if (mControllers)
        for (QObject* child : mControllers->children())
            if (auto* ctrl = qobject_cast<VjoyController*>(child))
                out.append(ctrl);
    return out;
}

VjoyController* VjoyClient::controller(const QString& id_word) const {
    if (!mControllers)
        return nullptr;
    const QString name = CONTROLLER_NAME + id_word;
    for (QObject* child : mControllers->children())
        if (child->objectName() == name)
            return qobject_cast<VjoyController*>(child);
    return nullptr;
}

void VjoyClient::on_message_received(const QString& text) {
    if (platform::is_ended(this))
        return;
    mConnectedOnce = true; // lines can arrive after the stream already closed
    tuvi::log_debug(this, QStringLiteral("_on_message_received(): ") + text);
    const ControlMessage msg = parse_control_message(text);
    switch (msg.type) {
    case ControlMessage::Type::Init:
        handle_init(msg);
        show_status();
        show_controllers();
        break;
    case ControlMessage::Type::VjoyConfig:
        if (auto* ctrl = controller(msg.words[0])) {
            ctrl->vjoy_config_changed(msg.words[1], msg.words[2]);
            show_controllers();
        }
        break;
    case ControlMessage::Type::VjoyStatus:
        if (auto* ctrl = controller(msg.words[0]))
            ctrl->set_status(msg.words[1]);
        break;
    case ControlMessage::Type::Other:
        break;
    }
}

void VjoyClient::handle_init(const ControlMessage& msg) {
    mServerUdpPort = ranged_word(msg.words[1], 1, 65535);
    mClientId = ranged_word(msg.words[2], 0, 65535);
    if (mServerUdpPort < 0)
        tuvi::log_error(this, QStringLiteral("_on_message_received(): Invalid UDP port in init: ") + msg.words[1]);
    if (mClientId < 0)
        tuvi::log_error(this, QStringLiteral("_on_message_received(): Invalid client id in init: ") + msg.words[2]);

    if (mSending) {
        // A repeated init keeps the controllers (and their ports, named by the
        // first host name); only the client id and the UDP port change.
        tuvi::log_notice(this, QStringLiteral("_on_message_received(): Repeated init, controllers kept"));
        return;
    }
    mServerHostname = msg.words[0];
    for (int id = 1; id <= NUM_CONTROLLERS; ++id) {
        auto* ctrl = new VjoyController(mControllers);
        ctrl->setObjectName(CONTROLLER_NAME + QString::number(id));
        ctrl->initialize(this, mServerHostname, id);
    }
    mSending = true;
    mSendUpdateCountdown = SEND_UPDATE_INTERVAL;
    if (auto* engine = platform::Engine::instance())
        connect(engine, &platform::Engine::fixed_step, this, &VjoyClient::on_fixed_step);
}

void VjoyClient::on_fixed_step(double delta) {
    mSendUpdateCountdown -= delta;
    if (mSendUpdateCountdown <= 1e-9)
        send_update();
}

void VjoyClient::send_update() {
    if (mSendPending)
        return;
    mSendPending = true;
    if (auto* engine = platform::Engine::instance()) {
        QPointer<VjoyClient> self(this);
        engine->defer([self] {
            if (self)
                self->perform_send();
        });
    } else {
        perform_send();
    }
}

void VjoyClient::perform_send() {
    mSendPending = false;
    if (platform::is_ended(this))
        return;
    // A periodic send keeps the period's phase (so packets average one per
    // interval whatever the frame rate); an early send restarts the period.
    mSendUpdateCountdown = SEND_UPDATE_INTERVAL + std::clamp(mSendUpdateCountdown, -SEND_UPDATE_INTERVAL, 0.0);
    if (mClientId < 0 || mServerUdpPort < 0)
        return;
    send_packet(mUpdatePacket->create_packet(mClientId, controllers()), mServerAddress, mServerUdpPort);
}

bool VjoyClient::send_packet(const QByteArray& data, const QString& address, int port) {
    QHostAddress target;
    if (!target.setAddress(address)) {
        if (address != mServerAddress || mServerUdpAddress.isNull())
            return false; // not resolved (yet)
        target = mServerUdpAddress;
    }
    if (port <= 0 || port > 65535)
        return false;
    const bool ok = mUdp->writeDatagram(data, target, quint16(port)) == data.size();
    if (ok != !mSendFailing) {
        mSendFailing = !ok;
        if (!ok)
            tuvi::log_error(this, QStringLiteral("Sending update packets to ") +
                                      rlib::endpoint_text(address, port) +
                                      QStringLiteral(" failed: ") + mUdp->errorString());
    }
    return ok;
}

void VjoyClient::kill() {
    // Freed at the end of the frame, not now: kill may run inside a tick or a put.
    platform::end(this);
}

void VjoyClient::ending() {
    qCDebug(lc_vjoyctrl) << "client ended:" << mServerAddress << mServerTcpPort;
    // Until it is freed nothing is handled or sent (is_ended holds from now on).
    mTask.reset();
    // The client's own logger shows only its entries and has no way to be closed.
    end_logger(mLogger);
}

} // namespace vjoyctrl
