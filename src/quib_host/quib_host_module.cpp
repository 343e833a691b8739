#include "quib_host_module.h"

#include "connection.h"
#include "quib_data_unpacker.h"
#include "quib_host.h"
#include "quib_host_api.h"
#include "quib_widget.h"
#include "service_request.h"
#include "status_screen.h"

#include "platform/end.h"
#include "platform/engine.h"
#include "platform/groups.h"
#include "platform/icons.h"
#include "platform/meta.h"
#include "platform/system_info.h"
#include "rlib/rlib.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/input_dispatch.h"
#include "tuvi/lib/widget_contract.h"
#include "tuvi/services/host_info_service.h"
#include "tuvi/task.h"
#include "tuvi/tuvi.h"

#include <QJSEngine>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace quib_host {

namespace {
const QString IMAGE = QStringLiteral("image");
const QString QUIB_HOST_API = QStringLiteral("quib_host_api");
const QString QUIB_ROOT_NODE = QStringLiteral("quib_root_node");
const QString OWN_PATH_NAME = QStringLiteral("quibhost");
const QString QUIB_CANVAS = QStringLiteral("quib_canvas");

QString endpoint(const QString& address, int port) {
    return address + u':' + QString::number(port);
}

QObject* named_child(QObject* parent, const QString& name) {
    auto* obj = new QObject(parent);
    obj->setObjectName(name);
    return obj;
}

// A child by name in the tree that crosses into a canvas's content widget.
QObject* logical_child(QObject* parent, const QString& name) {
    for (QObject* child : parent->children())
        if (child->objectName() == name)
            return child;
    if (auto* canvas = qobject_cast<tuvi::Canvas*>(parent))
        if (QWidget* content = canvas->content(); content && content->objectName() == name)
            return content;
    return nullptr;
}

QObject* logical_find(QObject* from, const QString& path) {
    QObject* cur = from;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        cur = logical_child(cur, part);
        if (!cur)
            return nullptr;
    }
    return cur;
}
} // namespace

QString level_name(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return QStringLiteral("debug");
    case LogLevel::Notice:
        return QStringLiteral("notice");
    case LogLevel::Error:
        break;
    }
    return QStringLiteral("error");
}

QuibHostModule::QuibHostModule() {
    setObjectName(QStringLiteral("quib_host"));
    mIcon = named_child(this, QStringLiteral("icon"));
    platform::set_meta(mIcon, IMAGE, platform::load_icon(icon_path()));
    mNetworkInputTimer = new platform::Timer(POLL_INTERVAL_SHOWN, false, this);
    mNetworkInputTimer->setObjectName(QStringLiteral("network_input_timer"));
    mWaitTimer = new platform::Timer(WAIT_LIMIT, true, this);
    mWaitTimer->setObjectName(QStringLiteral("wait_timer"));

    mStatusScreen = new StatusScreen;
    mStatusScreen->resize(480, 640);
    mStatusCanvas = new tuvi::Canvas(this);
    mStatusCanvas->setObjectName(QStringLiteral("status_canvas"));
    mStatusCanvas->set_content(mStatusScreen);
    mQuibCanvas = new tuvi::Canvas(this);
    mQuibCanvas->setObjectName(QUIB_CANVAS);
    mQuibCanvas->set_resizable(false);
    mConnections = named_child(this, QStringLiteral("connections"));
    mGroupName =
        QStringLiteral("quib_host_connections") + QString::number(platform::instance_id(this));
    mQuibHostApi = new QuibHostApi(this);

    mInstancer = runtime_instancer();
    mListen = [](const std::function<int(int)>& try_listen, int kind) {
        tuvi::Tuvi* c = tuvi::core();
        return c ? c->listen(try_listen, kind) : -1;
    };
}

QuibHostModule::~QuibHostModule() {
    // The runtime goes before the canvas that holds its root GUI.
    mQuib.reset();
    mQuibDataUnpacker.reset();
    for (const int id : std::as_const(mWidgetFactoryTaskIds))
        if (auto* c = tuvi::core())
            c->remove_task(id);
}

QImage QuibHostModule::icon() const {
    return platform::get_meta(mIcon, IMAGE).value<QImage>();
}

void QuibHostModule::ready() {
    log_host(QStringLiteral("debug"), QStringLiteral("_ready()"));
    connect(mNetworkInputTimer, &platform::Timer::timeout, this, &QuibHostModule::network_poll);
    mNetworkInputTimer->start();

    QPointer<QuibHostModule> self(this);
    mTask.set_name(QStringLiteral("Quib Host"));
    mTask.set_icon(icon());
    mTask.set_canvas(mStatusCanvas);
    mTask.set_ops({platform::FuncRef::make([self]() -> bool { return self && self->go_back(); }),
                   platform::FuncRef::make([self] {
                       if (self)
                           self->kill();
                   })});
    mTask.add();

    connect(mStatusCanvas, &tuvi::Canvas::display, this, [this] { set_displayed(true); });
    connect(mStatusCanvas, &tuvi::Canvas::conceal, this, [this] { set_displayed(false); });
    connect(mQuibCanvas, &tuvi::Canvas::display, this, [this] {
        set_displayed(true);
        if (mQuibRoot)
            emit quib_displayed(mQuibRoot);
    });
    connect(mQuibCanvas, &tuvi::Canvas::conceal, this, [this] {
        set_displayed(false);
        if (mQuibRoot)
            emit quib_concealed(mQuibRoot);
    });
    connect(mStatusScreen, &StatusScreen::run_pressed, this, &QuibHostModule::confirm_run);
    connect(mStatusScreen, &StatusScreen::dont_run_pressed, this, &QuibHostModule::decline_run);
    connect(mStatusScreen, &StatusScreen::retry_pressed, this, &QuibHostModule::retry);
    connect(mWaitTimer, &platform::Timer::timeout, this, &QuibHostModule::waited_too_long);

    set_variable(QStringLiteral("QUIBHOST/VERSION"), QStringLiteral("0.0.0"));
    set_variable(QStringLiteral("QUIBHOST/OS"), QStringLiteral("TUVI/") + platform::os_name());
    set_variable(QStringLiteral("QUIBHOST/MODEL"), platform::model_name());
    set_variable(QStringLiteral("QUIBHOST/LOCALE"), platform::locale_name());
    set_variable(QStringLiteral("QUIBHOST/SETUP_PROGRESS"), QStringLiteral("0"));
    mStatusScreen->set_text(QStringLiteral("Not connected to a quib access point"));
    show_status_screen();
    log_host(QStringLiteral("notice"), QStringLiteral("Ready"));
}

void QuibHostModule::ending() {
    mEnded = true;
    mNetworkInputTimer->stop();
    mWaitTimer->stop();
    close_interface();
    for (const int id : std::as_const(mWidgetFactoryTaskIds))
        if (auto* c = tuvi::core())
            c->remove_task(id);
    mWidgetFactoryTaskIds.clear();
    mTask.reset();
    mStatusShown = false;
    mQuibDataUnpacker.reset();
    if (auto* engine = platform::Engine::instance())
        disconnect(engine, &platform::Engine::fixed_step, this, &QuibHostModule::on_fixed_step);
    mStepping = false;
}

void QuibHostModule::set_displayed(bool displayed) {
    const bool shown = displayed || mStatusCanvas->is_displayed() || mQuibCanvas->is_displayed();
    const double period = shown ? POLL_INTERVAL_SHOWN : POLL_INTERVAL_HIDDEN;
    if (period != mNetworkInputTimer->wait_time() && !mEnded)
        mNetworkInputTimer->start(period);
}

// --- network interface ---

void QuibHostModule::connect_to_interface(const QString& address, int udp_port) {
    log_host(QStringLiteral("debug"),
             QStringLiteral("connect_to_interface(): ") + endpoint(address, udp_port));
    if (mEnded)
        return;
    if (mNetState != NET_INTERFACE_STATE_CLOSED)
        close_interface();
    QHostAddress host;
    if (!host.setAddress(address)) {
        log_host(QStringLiteral("error"),
                 QStringLiteral("connect_to_interface(): Invalid access point address: ") +
                     address);
        return;
    }
    if (udp_port <= 0 || udp_port > 65535) {
        log_host(QStringLiteral("error"),
                 QStringLiteral("connect_to_interface(): Invalid access point port: ") +
                     QString::number(udp_port));
        return;
    }
    auto* server = new UnbufferedTcpServer(this);
    server->setObjectName(QStringLiteral("tcp_server"));
    auto* udp = new QUdpSocket(this);
    udp->setObjectName(QStringLiteral("udp_socket"));
    mAccessPointAddress = plain_address(host).toString();
    mAccessPointHost = plain_address(host);
    mAccessPointPort = udp_port;

    const int tcp = mListen(
        [server](int port) { return server->listen(QHostAddress::Any, quint16(port)) ? 0 : -1; },
        tuvi::Tuvi::PORT_TYPE_TCP);
    const int udp_own =
        tcp < 0
            ? -1
            : mListen(
                  [udp](int port) { return udp->bind(QHostAddress::Any, quint16(port)) ? 0 : -1; },
                  tuvi::Tuvi::PORT_TYPE_UDP);
    if (tcp < 0 || udp_own < 0) {
        log_host(QStringLiteral("error"),
                 tcp < 0 ? QStringLiteral("connect_to_interface(): No free TCP port")
                         : QStringLiteral("connect_to_interface(): No free UDP port"));
        delete server;
        delete udp;
        mStatusScreen->set_text(
            QStringLiteral("Could not open the network interface: no free ") +
            (tcp < 0 ? QStringLiteral("TCP") : QStringLiteral("UDP")) +
            QStringLiteral(" port. Close other quib hosts, then tap Retry."));
        mStatusScreen->set_retry_shown(true);
        return;
    }
    mTcpServer = server;
    mUdp = udp;
    mTcpPort = tcp;
    mUdpPort = udp_own;
    mNetState = NET_INTERFACE_STATE_OPENING;
    log_host(QStringLiteral("notice"),
             QStringLiteral("Listening on TCP port ") + QString::number(mTcpPort));
    log_host(QStringLiteral("notice"),
             QStringLiteral("Listening on UDP port ") + QString::number(mUdpPort));
    log_host(QStringLiteral("notice"), QStringLiteral("Sending service request to\n\t") +
                                           endpoint(mAccessPointAddress, mAccessPointPort));
    for (const QByteArray& datagram :
         {service_request_text(mTcpPort, mUdpPort), service_request_binary(mTcpPort, mUdpPort)})
        if (mUdp->writeDatagram(datagram, mAccessPointHost, quint16(mAccessPointPort)) !=
            datagram.size())
            log_host(QStringLiteral("error"),
                     QStringLiteral("Sending the service request to ") +
                         endpoint(mAccessPointAddress, mAccessPointPort) +
                         QStringLiteral(" failed: ") + mUdp->errorString() +
                         QStringLiteral(". Check this device's network connection."));
    show_waiting_text();
}

void QuibHostModule::close_interface() {
    if (mUdp) {
        mUdp->close();
        platform::end(mUdp);
    }
    if (mTcpServer) {
        mTcpServer->close();
        platform::end(mTcpServer);
    }
    mUdp = nullptr;
    mTcpServer = nullptr;
    for (Connection* c : get_connections())
        c->disconnect_stream();
    mNetState = NET_INTERFACE_STATE_CLOSED;
    mWaitTimer->stop();
}

void QuibHostModule::retry() {
    if (mEnded || mAccessPointAddress.isEmpty() || !waiting_for_quib())
        return;
    connect_to_interface(mAccessPointAddress, mAccessPointPort);
}

bool QuibHostModule::waiting_for_quib() const {
    return !mQuib && !mQuibDataUnpacker && !mAwaitingConfirmation;
}

void QuibHostModule::stop_waiting() {
    mWaitTimer->stop();
    mStatusScreen->set_retry_shown(false);
}

void QuibHostModule::waited_too_long() {
    if (mEnded || mNetState == NET_INTERFACE_STATE_CLOSED || !waiting_for_quib())
        return;
    const QString seconds = QString::number(int(WAIT_LIMIT));
    log_host(QStringLiteral("notice"), QStringLiteral("No quib arrived from ") +
                                           mAccessPointAddress + QStringLiteral(" in ") + seconds +
                                           QStringLiteral(" s"));
    mStatusScreen->set_text(QStringLiteral("No quib arrived from ") + mAccessPointAddress +
                            QStringLiteral(" in ") + seconds +
                            QStringLiteral(" s. Is quib-serve (the access point) running? Tap "
                                           "Retry to ask again."));
    mStatusScreen->set_retry_shown(true);
}

void QuibHostModule::network_poll() {
    if (mNetState == NET_INTERFACE_STATE_CLOSED || mEnded)
        return;
    QPointer<QuibHostModule> self(this);
    bool removed = false;
    for (Connection* c : get_connections()) {
        QPointer<Connection> guard(c);
        c->poll();
        if (!self || mEnded)
            return;
        if (guard && guard->parent() == mConnections && guard->peer_gone()) {
            log_host(QStringLiteral("notice"),
                     QStringLiteral("Closed TCP connection from\n\t") +
                         endpoint(guard->get_remote_address(), guard->get_remote_port()));
            platform::end(guard);
            removed = true;
        }
    }
    if (removed)
        mStatusScreen->set_connection_count(int(get_connections().size()));
    if (mUdp && mUdp->hasPendingDatagrams()) {
        QHostAddress from;
        quint16 port = 0;
        const qint64 size = mUdp->pendingDatagramSize();
        QByteArray datagram(int(std::max<qint64>(size, 0)), Qt::Uninitialized);
        const qint64 got = mUdp->readDatagram(datagram.data(), datagram.size(), &from, &port);
        log_host(QStringLiteral("debug"),
                 QStringLiteral("_network_poll(): datagram of ") + QString::number(got) +
                     QStringLiteral(" bytes from ") +
                     endpoint(plain_address(from).toString(), port) + QStringLiteral(", dropped"));
    }
    accept_connection();
}

void QuibHostModule::accept_connection() {
    if (!mTcpServer || !mTcpServer->hasPendingConnections())
        return;
    QTcpSocket* stream = mTcpServer->nextPendingConnection();
    if (!stream)
        return;
    const QHostAddress peer = plain_address(stream->peerAddress());
    const QString from = endpoint(peer.toString(), stream->peerPort());
    if (peer != mAccessPointHost) {
        stream->abort();
        platform::end(stream);
        return;
    }
    if (get_connections().size() >= MAX_CONNECTIONS) {
        log_host(QStringLiteral("notice"),
                 QStringLiteral("Refused TCP connection from\n\t") + from + QStringLiteral(": ") +
                     QString::number(MAX_CONNECTIONS) + QStringLiteral(" connections open"));
        stream->abort();
        platform::end(stream);
        return;
    }
    log_host(QStringLiteral("notice"), QStringLiteral("New tcp connection from ") + from);
    auto* connection = new Connection(mConnections);
    connection->initialize(this, mQuibHostApi, stream);
    platform::add_to_group(connection, mGroupName);
    mStatusScreen->set_connection_count(int(get_connections().size()));
    log_host(QStringLiteral("notice"), QStringLiteral("Accepted TCP connection from\n\t") + from);
    if (mNetState == NET_INTERFACE_STATE_OPENING)
        mNetState = NET_INTERFACE_STATE_OPEN;
}

QList<Connection*> QuibHostModule::get_connections() const {
    QList<Connection*> out;
    for (QObject* child : mConnections->children())
        if (auto* c = qobject_cast<Connection*>(child))
            out << c;
    return out;
}

// --- loading ---

QString QuibHostModule::load_quib(const QByteArray& package) {
    log_host(QStringLiteral("debug"), QStringLiteral("load_quib(): ") +
                                          QString::number(package.size()) + QStringLiteral(" bytes"));
    if (mQuibDataUnpacker || mAwaitingConfirmation)
        return QStringLiteral("QUIB loading already in progress");
    if (mQuib)
        return QStringLiteral("QUIB already loaded");
    if (mEnded)
        return QStringLiteral("QUIB host ended");
    stop_waiting();
    mPackageSize = int(package.size());
    mPackageFiles = 0;
    mQuibDataUnpacker = std::make_unique<QuibDataUnpacker>(package, unpack_dir());
    mStatusScreen->set_quib_unpacking_progress(0.0);
    mStatusScreen->set_text(QStringLiteral("Unpacking\u2026"));
    start_stepping();
    return {};
}

void QuibHostModule::on_fixed_step(double delta) {
    if (mEnded)
        return;
    if (mStatusShown)
        mStatusScreen->turn(delta);
    if (mQuibDataUnpacker)
        unpack_step();
    if (!mStatusShown && !mQuibDataUnpacker && mStepping) {
        if (auto* engine = platform::Engine::instance())
            disconnect(engine, &platform::Engine::fixed_step, this, &QuibHostModule::on_fixed_step);
        mStepping = false;
    }
}

void QuibHostModule::unpack_step() {
    const double progress = mQuibDataUnpacker->work();
    mStatusScreen->set_quib_unpacking_progress(progress);
    mStatusScreen->set_text(QStringLiteral("Unpacking\u2026 ") +
                            QString::number(int(progress * 100)) + QStringLiteral(" %"));
    if (progress < 1.0)
        return;
    const std::unique_ptr<QuibDataUnpacker> done = std::move(mQuibDataUnpacker);
    for (const QString& skipped : done->skipped())
        log_host(QStringLiteral("notice"),
                 QStringLiteral("load_quib(): Entry skipped: ") + skipped);
    if (!done->error().isEmpty()) {
        log_host(QStringLiteral("error"), done->error());
        mStatusScreen->set_text(done->error());
        return;
    }
    mPackageFiles = int(done->written().size());
    ask_user();
}

void QuibHostModule::ask_user() {
    mAwaitingConfirmation = true;
    QString name = mAccessPointName;
    if (name.isEmpty())
        if (auto* c = tuvi::core())
            if (auto* info = qobject_cast<tuvi::services::HostInfoService*>(
                    c->get_service(QStringLiteral("host_info_service"))))
                name = info->get_host_name(mAccessPointAddress);
    mStatusScreen->show_confirmation(mAccessPointAddress, name, mPackageSize, mPackageFiles);
    mStatusScreen->set_text(QStringLiteral("A quib has arrived from ") + mAccessPointAddress);
}

void QuibHostModule::confirm_run() {
    if (!mAwaitingConfirmation || mEnded)
        return;
    mAwaitingConfirmation = false;
    mStatusScreen->hide_confirmation();
    instance_quib();
}

void QuibHostModule::decline_run() {
    if (!mAwaitingConfirmation)
        return;
    mAwaitingConfirmation = false;
    mStatusScreen->hide_confirmation();
    log_host(QStringLiteral("notice"), QStringLiteral("QUIB not run"));
    show_waiting_text();
    mStatusScreen->set_text(QStringLiteral("Quib not run. ") + mStatusScreen->text());
}

void QuibHostModule::instance_quib() {
    QString error;
    QPointer<QuibHostModule> self(this);
    const QuibLog log = [self](LogLevel level, const QString& text) {
        if (self)
            self->log_host(level_name(level), text);
    };
    std::unique_ptr<QuibInstance> quib =
        mInstancer ? mInstancer(unpack_dir(), mQuibHostApi, log, &error) : nullptr;
    if (!self)
        return;
    QWidget* root = quib ? quib->root() : nullptr;
    if (!root) {
        log_host(QStringLiteral("error"),
                 error.isEmpty() ? QStringLiteral("Failed to instance QUIB") : error);
        mStatusScreen->set_text(error.isEmpty() ? QStringLiteral("Failed to instance QUIB")
                                                : error);
        return;
    }
    rlib::set_meta_recursive(root, QUIB_HOST_API, QVariant::fromValue<QObject*>(mQuibHostApi));
    rlib::set_meta_recursive(root, QUIB_ROOT_NODE, QVariant::fromValue<QObject*>(root));
    const QRect g = root->geometry();
    mQuibCanvas->set_size(QSize(std::max(1, g.x() + g.width()), std::max(1, g.y() + g.height())));
    mQuib = std::move(quib);
    mQuibRoot = root;
    mQuibCanvas->set_content(root);
    mStatusShown = false;
    mStatusScreen->set_text(QStringLiteral("Quib running"));
    log_host(QStringLiteral("debug"), QStringLiteral("_instance_quib(): QUIB instanced"));
}

QString QuibHostModule::remove_quib(const QString&) {
    if (!mQuib && !mQuibDataUnpacker && !mAwaitingConfirmation) {
        log_host(QStringLiteral("debug"), QStringLiteral("remove_quib(): no QUIB loaded"));
        return QStringLiteral("no QUIB loaded");
    }
    drop_quib();
    mTask.set_canvas(mStatusCanvas);
    mTask.set_canvas_region(std::nullopt);
    mTask.set_fullscreen(false);
    show_status_screen();
    show_waiting_text();
    log_host(QStringLiteral("notice"), QStringLiteral("remove_quib(): QUIB removed"));
    return {};
}

void QuibHostModule::drop_quib() {
    mQuibDataUnpacker.reset();
    mAwaitingConfirmation = false;
    mStatusScreen->hide_confirmation();
    for (const int id : std::as_const(mWidgetFactoryTaskIds))
        if (auto* c = tuvi::core())
            c->remove_task(id);
    mWidgetFactoryTaskIds.clear();
    mQuibHostApi->clear_zolm_extensions();
    mQuibCanvas->set_content(nullptr);
    mQuibRoot = nullptr;
    if (mQuib) {
        // Removal may come from the quib's own script: the runtime goes at the end of the frame.
        QuibInstance* quib = mQuib.release();
        if (auto* engine = platform::Engine::instance())
            engine->defer([quib] { delete quib; });
        else
            delete quib;
    }
}

void QuibHostModule::show_status_screen() {
    mStatusShown = true;
    mStatusScreen->reset_progress();
    start_stepping();
}

// The fixed step runs while the emblem turns or a package is unpacked.
void QuibHostModule::start_stepping() {
    if (mStepping || mEnded)
        return;
    if (auto* engine = platform::Engine::instance()) {
        connect(engine, &platform::Engine::fixed_step, this, &QuibHostModule::on_fixed_step);
        mStepping = true;
    }
}

void QuibHostModule::show_waiting_text() {
    stop_waiting();
    if (mNetState == NET_INTERFACE_STATE_CLOSED) {
        mStatusScreen->set_text(QStringLiteral("Not connected to a quib access point"));
        return;
    }
    mStatusScreen->set_text(QStringLiteral("Waiting for a quib from ") + mAccessPointAddress);
    mWaitTimer->start();
}

void QuibHostModule::update_quib_download_progress(double fraction) {
    if (fraction > 0)
        stop_waiting();
    mStatusScreen->set_quib_download_progress(fraction);
    if (mStatusShown && !mAwaitingConfirmation && !mQuibDataUnpacker)
        mStatusScreen->set_text(QStringLiteral("Downloading\u2026 ") +
                                QString::number(int(std::clamp(fraction, 0.0, 1.0) * 100)) +
                                QStringLiteral(" %"));
}

// --- logging and variables ---

bool QuibHostModule::in_tree(const QObject* object) const {
    tuvi::Tuvi* c = tuvi::core();
    if (!object || !c)
        return false;
    const QObject* top = c;
    while (top->parent())
        top = top->parent();
    const QObject* cur = object;
    for (const QObject* up = tuvi::logical_parent(cur); up; up = tuvi::logical_parent(cur))
        cur = up;
    return cur == top;
}

QVariant QuibHostModule::add_log_entry(QObject* source, const QString& level,
                                       const QVariant& content) {
    const bool known = level == u"debug" || level == u"notice" || level == u"error";
    if (!known || !in_tree(source))
        return {};
    QPointer<QuibHostModule> self(this);
    emit new_log_entry3(source, level, content);
    if (!self)
        return QString();
    if (level == u"error" && mStatusShown)
        mStatusScreen->add_error();
    tuvi::Tuvi* c = tuvi::core();
    if (level == u"debug")
        c->log_debug(source, content);
    else if (level == u"notice")
        c->log_notice(source, content);
    else
        c->log_error(source, content);
    return QString();
}

QVariant QuibHostModule::set_variable(const QString& name, const QVariant& value) {
    const QString text = value.toString();
    log_host(QStringLiteral("debug"), QStringLiteral("set_variable(): ") + name + QStringLiteral(" = ") + text);
    const QString key = name.toUpper();
    const auto it = mVariables.constFind(key);
    if (it != mVariables.constEnd() && *it == text)
        return {};
    const QString old = it != mVariables.constEnd() ? *it : QString();
    mVariables.insert(key, text);
    QPointer<QuibHostModule> self(this);
    emit var_changed1(key);
    if (self)
        emit var_changed2(key, text);
    if (self)
        emit var_changed3(key, text, old);
    return QString();
}

QString QuibHostModule::get_variable(const QString& name) const {
    return mVariables.value(name.toUpper());
}

QStringList QuibHostModule::get_variables() const {
    return mVariables.keys();
}

// --- sending ---

QString QuibHostModule::send(const QByteArray& bytes, const QString& address, QObject*) {
    const SendAddress target = parse_send_address(address);
    const QList<Connection*> connections = get_connections();
    switch (target.kind) {
    case SendAddress::Kind::Invalid:
        return target.error;
    case SendAddress::Kind::Connection:
        if (target.index >= connections.size())
            return address + QStringLiteral(": connection not found");
        connections[target.index]->send_data(bytes);
        return {};
    case SendAddress::Kind::Tcp:
        for (Connection* c : connections)
            if (c->get_remote_address_string() == address) {
                c->send_data(bytes);
                return {};
            }
        return QStringLiteral("connection ") + address + QStringLiteral(" not found");
    case SendAddress::Kind::Udp:
        break;
    }
    QHostAddress host;
    if (target.host.startsWith(u'$')) {
        if (target.index < 0 || target.index >= connections.size())
            return target.host + QStringLiteral(": host not found");
        host = connections[target.index]->remote_host_address();
    } else if (!host.setAddress(target.host)) {
        return target.host + QStringLiteral(": host not found");
    }
    if (target.port < 0)
        return address + QStringLiteral(": invalid port");
    if (!mUdp)
        return address + QStringLiteral(": network interface closed");
    if (mUdp->writeDatagram(bytes, host, quint16(target.port)) != bytes.size())
        return address + QStringLiteral(": ") + mUdp->errorString();
    return {};
}

// --- the task ---

QString QuibHostModule::show_region(const QRectF& rectangle, bool fullscreen) {
    mTask.set_canvas(mQuibCanvas);
    mTask.set_canvas_region(rectangle);
    mTask.set_fullscreen(fullscreen);
    return {};
}

QString QuibHostModule::set_icon(const QImage& image) {
    if (image.isNull())
        return QStringLiteral("set_icon(): invalid image");
    platform::set_meta(mIcon, IMAGE, image);
    mTask.set_icon(image);
    return {};
}

bool QuibHostModule::go_back() {
    return mQuib && mQuib->go_back();
}

void QuibHostModule::kill() {
    log_host(QStringLiteral("debug"), QStringLiteral("kill()"));
    platform::end(this);
}

void QuibHostModule::exit() {
    kill();
}

// --- widget factories ---

bool QuibHostModule::add_widget_factory(const QString& product_id, const QString& product_name,
                                        const QJSValue& object, const QString& method) {
    tuvi::Tuvi* c = tuvi::core();
    if (!c || mEnded)
        return true;
    QPointer<QuibHostModule> self(this);
    const auto create = platform::FuncRef::make([self, object, method]() -> QObject* {
        return self ? self->make_widget(object, method) : nullptr;
    });
    const auto it = mWidgetFactoryTaskIds.constFind(product_id);
    if (it != mWidgetFactoryTaskIds.constEnd() && c->get_task(*it)) {
        c->change_task(*it, {{tuvi::factory_keys::PRODUCT_NAME, product_name},
                             {tuvi::factory_keys::CREATE_WIDGET_FUNC, create.to_variant()}});
        return true;
    }
    const int id = c->add_task({{tuvi::task_keys::TYPE, tuvi::factory_keys::WIDGET_FACTORY},
                                {tuvi::factory_keys::PRODUCT_NAME, product_name},
                                {tuvi::factory_keys::PRODUCT_ID, product_id},
                                {tuvi::factory_keys::CREATE_WIDGET_FUNC, create.to_variant()}});
    if (id >= 0)
        mWidgetFactoryTaskIds.insert(product_id, id);
    return true;
}

bool QuibHostModule::remove_widget_factory(const QString& product_id) {
    const auto it = mWidgetFactoryTaskIds.find(product_id);
    if (it == mWidgetFactoryTaskIds.end())
        return true;
    if (auto* c = tuvi::core())
        c->remove_task(*it);
    mWidgetFactoryTaskIds.erase(it);
    return true;
}

QObject* QuibHostModule::make_widget(const QJSValue& object, const QString& method) {
    if (!mQuib || mEnded)
        return nullptr;
    const QJSValue result = mQuib->call_method(object, method, {});
    auto* content = qobject_cast<QWidget*>(result.toQObject());
    if (!content) {
        log_host(QStringLiteral("error"), QStringLiteral("create_widget(): ") + method +
                                              QStringLiteral("() gave no widget"));
        return nullptr;
    }
    // A widget already shown somewhere (the quib's own GUI, a panel) is not given away.
    // (A form the runtime holds for the quib is free to take.)
    if (content == mQuibRoot || (mQuibRoot && mQuibRoot->isAncestorOf(content)) ||
        tuvi::view_of(content)) {
        log_host(QStringLiteral("error"), QStringLiteral("create_widget(): ") + method +
                                              QStringLiteral("() gave a widget that is in use"));
        return nullptr;
    }
    QJSEngine::setObjectOwnership(content, QJSEngine::CppOwnership);
    auto* widget = new QuibWidget(content);
    rlib::set_meta_recursive(widget, QUIB_HOST_API, QVariant::fromValue<QObject*>(mQuibHostApi));
    return widget;
}

// --- paths ---

std::optional<Cmdline> QuibHostModule::parse_cmdline(const QString& text) const {
    return quib_host::parse_cmdline(text);
}

QVariant QuibHostModule::get_path_from_node(QObject* object) const {
    if (object == this)
        return OWN_PATH_NAME;
    if (!in_tree(object))
        return {};
    QStringList names;
    const QObject* cur = object;
    while (cur && cur != this) {
        names.prepend(cur->objectName());
        cur = tuvi::logical_parent(cur);
    }
    if (!cur)
        return {};
    QString path = names.join(u'/');
    if (path.startsWith(QUIB_CANVAS + u'/'))
        path.remove(0, QUIB_CANVAS.size() + 1);
    return OWN_PATH_NAME + u'/' + path;
}

QObject* QuibHostModule::get_node_from_path(const QString& path) const {
    auto* self = const_cast<QuibHostModule*>(this);
    const QString own = platform::absolute_path(this);
    if (path == own)
        return self;
    if (path.startsWith(own + u'/'))
        return logical_find(self, path.mid(own.size() + 1));
    // The form get_path_from_node gives: the quib's objects from its root GUI down.
    if (path == OWN_PATH_NAME)
        return self;
    if (path.startsWith(OWN_PATH_NAME + u'/')) {
        const QString rest = path.mid(OWN_PATH_NAME.size() + 1);
        if (QObject* found = logical_find(mQuibCanvas, rest))
            return found;
        return logical_find(self, rest);
    }
    return nullptr;
}

QString QuibHostModule::get_tmp_dir() const {
    tuvi::Tuvi* c = tuvi::core();
    return (c ? c->get_tmp_dir() : QString()) + OWN_PATH_NAME + QString::number(mTask.id()) + u'/';
}

} // namespace quib_host
