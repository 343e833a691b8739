#include "quib_host_module.h"

#include "connection.h"
#include "quib_host.h"
#include "quib_host_api.h"
#include "quib_session.h"
#include "status_screen.h"

#include "platform/end.h"
#include "platform/engine.h"
#include "platform/icons.h"
#include "platform/meta.h"
#include "platform/system_info.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/task.h"
#include "tuvi/tuvi.h"

#include <QGraphicsProxyWidget>
#include <QHostAddress>
#include <QPointer>

namespace quib_host {

namespace {
const QString IMAGE = QStringLiteral("image");
const QString OWN_PATH_NAME = QStringLiteral("quibhost");

QObject* named_child(QObject* parent, const QString& name) {
    auto* obj = new QObject(parent);
    obj->setObjectName(name);
    return obj;
}
} // namespace

QuibHostModule::QuibHostModule() {
    setObjectName(QStringLiteral("quib_host"));
    mIcon = named_child(this, QStringLiteral("icon"));
    platform::set_meta(mIcon, IMAGE, platform::load_icon(icon_path()));
    mNetworkInputTimer = new platform::Timer(POLL_INTERVAL_SHOWN, false, this);
    mNetworkInputTimer->setObjectName(QStringLiteral("network_input_timer"));

    mStatusScreen = new StatusScreen;
    mStatusScreen->resize(480, 640);
    mStatusCanvas = new tuvi::Canvas(this);
    mStatusCanvas->setObjectName(QStringLiteral("status_canvas"));
    mStatusCanvas->set_content(mStatusScreen);
    mQuibCanvas = new tuvi::Canvas(this);
    mQuibCanvas->setObjectName(QStringLiteral("quib_canvas"));
    mQuibCanvas->set_resizable(false);
    mConnections = named_child(this, QStringLiteral("connections"));
    mQuibHostApi = new QuibHostApi(this);

    const auto log = [this](const QString& level, const QVariant& content) {
        log_host(level, content);
    };
    mSession = std::make_unique<QuibSession>(this, mQuibCanvas, mQuibHostApi);
    mLink = std::make_unique<QuibLink>(this, mConnections, mQuibHostApi, log);
    mPipeline = std::make_unique<QuibPackagePipeline>(QuibPackagePipeline::Host{
        this, mLink.get(), mStatusScreen, log, [this] { return mSession->quib() != nullptr; },
        [this] { return mStatusShown; }});

    connect(mSession.get(), &QuibSession::new_log_entry3, this, &QuibHostModule::new_log_entry3);
    connect(mSession.get(), &QuibSession::new_log_entry3, this,
            [this](QObject*, const QString& level) {
                if (level == u"error" && mStatusShown)
                    mStatusScreen->add_error();
            });
    connect(mSession.get(), &QuibSession::var_changed1, this, &QuibHostModule::var_changed1);
    connect(mSession.get(), &QuibSession::var_changed2, this, &QuibHostModule::var_changed2);
    connect(mSession.get(), &QuibSession::var_changed3, this, &QuibHostModule::var_changed3);
    connect(mLink.get(), &QuibLink::opened, mPipeline.get(),
            &QuibPackagePipeline::wait_for_package);
    connect(mLink.get(), &QuibLink::closed, mPipeline.get(), &QuibPackagePipeline::cancel_wait);
    connect(mLink.get(), &QuibLink::open_failed, mStatusScreen, [this](const QString& message) {
        mStatusScreen->set_text(message);
        mStatusScreen->set_retry_shown(true);
    });
    connect(mLink.get(), &QuibLink::connection_count_changed, mStatusScreen,
            &StatusScreen::set_connection_count);
    connect(mLink.get(), &QuibLink::connection_count_changed, this,
            &QuibHostModule::update_disconnected);
}

void QuibHostModule::update_disconnected(int connections) {
    mHadPeer |= connections > 0;
    const bool show = mSession->quib() && mHadPeer && connections == 0;
    if (!show) {
        if (mDisconnected)
            mDisconnected->hide();
        return;
    }
    if (!mDisconnected) {
        mDisconnected = new QLabel;
        mDisconnected->setObjectName(QStringLiteral("disconnected_label"));
        mDisconnected->setAlignment(Qt::AlignCenter);
        mDisconnected->setWordWrap(true);
        mDisconnected->setAttribute(Qt::WA_TransparentForMouseEvents);
        mDisconnected->setStyleSheet(QStringLiteral("color: white; background: rgba(160, 40, "
                                                    "40, 220); font-size: 16px; padding: 8px;"));
        QGraphicsProxyWidget* proxy = mQuibCanvas->addWidget(mDisconnected);
        proxy->setZValue(1000);
    }
    const QString name = mLink->access_point_name();
    mDisconnected->setText(QStringLiteral("Disconnected from ") +
                           (name.isEmpty() ? mLink->access_point_address() : name));
    const QRectF area = mShownRegion.value_or(QRectF(QPointF(0, 0), QSizeF(mQuibCanvas->size())));
    mDisconnected->setGeometry(
        QRectF(area.topLeft(), QSizeF(area.width(), std::min(area.height(), 48.0))).toRect());
    mDisconnected->show();
}

QuibHostModule::~QuibHostModule() {
    // The canvases still tell of their display while the children go; the parts are gone by then.
    disconnect(mStatusCanvas, nullptr, this, nullptr);
    disconnect(mQuibCanvas, nullptr, this, nullptr);
    // The runtime goes before the canvas that holds its root GUI.
    mSession.reset();
    mPipeline.reset();
    mLink.reset();
}

QImage QuibHostModule::icon() const {
    return platform::get_meta(mIcon, IMAGE).value<QImage>();
}

void QuibHostModule::ready() {
    log_host(QStringLiteral("debug"), QStringLiteral("_ready()"));
    connect(mNetworkInputTimer, &platform::Timer::timeout, mLink.get(), &QuibLink::poll);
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
        if (QWidget* root = quib_root())
            emit quib_displayed(root);
    });
    connect(mQuibCanvas, &tuvi::Canvas::conceal, this, [this] {
        set_displayed(false);
        if (QWidget* root = quib_root())
            emit quib_concealed(root);
    });
    connect(mStatusScreen, &StatusScreen::run_pressed, this, &QuibHostModule::confirm_run);
    connect(mStatusScreen, &StatusScreen::dont_run_pressed, this, &QuibHostModule::decline_run);
    connect(mStatusScreen, &StatusScreen::retry_pressed, this, &QuibHostModule::retry);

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
    mNetworkInputTimer->stop();
    mPipeline->cancel_wait();
    mLink->close();
    mSession->remove_widget_factories();
    mTask.reset();
    mStatusShown = false;
    mPipeline->stop();
    set_turning(false);
}

void QuibHostModule::set_displayed(bool displayed) {
    const bool shown = displayed || mStatusCanvas->is_displayed() || mQuibCanvas->is_displayed();
    const double period = shown ? POLL_INTERVAL_SHOWN : POLL_INTERVAL_HIDDEN;
    if (period != mNetworkInputTimer->wait_time() && !platform::is_ended(this))
        mNetworkInputTimer->start(period);
}

// --- the status screen ---

void QuibHostModule::show_status_screen() {
    mStatusShown = true;
    mStatusScreen->reset_progress();
    set_turning(true);
}

void QuibHostModule::set_turning(bool on) {
    if (!on) {
        disconnect(mTurning);
        mTurning = {};
        return;
    }
    if (mTurning || platform::is_ended(this))
        return;
    if (auto* engine = platform::Engine::instance())
        mTurning =
            connect(engine, &platform::Engine::fixed_step, this, &QuibHostModule::on_fixed_step);
}

void QuibHostModule::on_fixed_step(double delta) {
    if (platform::is_ended(this))
        return;
    if (mStatusShown)
        mStatusScreen->turn(delta);
    else
        set_turning(false);
}

// --- the network interface ---

void QuibHostModule::connect_to_interface(const QString& address, int udp_port) {
    mLink->open(address, udp_port);
    // Two quibs are told apart in the task bar by their access point.
    const QString name = mLink->access_point_name();
    if (!mLink->access_point_address().isEmpty())
        mTask.set_name(QStringLiteral("Quib: ") +
                       (name.isEmpty() ? mLink->access_point_address() : name));
}

void QuibHostModule::retry() {
    if (platform::is_ended(this) || mLink->access_point_address().isEmpty() ||
        !mPipeline->waiting_for_package())
        return;
    connect_to_interface(mLink->access_point_address(), mLink->access_point_port());
}

QList<Connection*> QuibHostModule::get_connections() const {
    return mLink->connections();
}

QString QuibHostModule::quib_interface_problem(const QString& address) {
    QHostAddress host;
    const QString problem =
        host.setAddress(address) ? mLink->target_problem(host) : QStringLiteral("invalid address");
    if (problem.isEmpty())
        return {};
    const QString refused =
        QStringLiteral("connect_to_interface(): ") + address + QStringLiteral(": ") + problem;
    log_host(QStringLiteral("error"), refused);
    return refused;
}

QString QuibHostModule::send(const QByteArray& bytes, const QString& address, QObject*) {
    return mLink->send(bytes, address);
}

void QuibHostModule::set_access_point_name(const QString& name) {
    mLink->set_access_point_name(name);
}

void QuibHostModule::set_listen(Listen listen) {
    mLink->set_listen(std::move(listen));
}

// --- the package ---

QString QuibHostModule::load_quib(const QByteArray& package) {
    return mPipeline->load(package, unpack_dir());
}

void QuibHostModule::update_quib_download_progress(double fraction) {
    mPipeline->update_download_progress(fraction);
}

void QuibHostModule::confirm_run() {
    if (!platform::is_ended(this) && mPipeline->confirm())
        instance_quib();
}

void QuibHostModule::decline_run() {
    mPipeline->decline();
}

void QuibHostModule::instance_quib() {
    QPointer<QuibHostModule> self(this);
    QString error;
    const bool running = mSession->instance(unpack_dir(), &error);
    if (!self)
        return;
    if (!running) {
        mStatusScreen->set_text(error);
        return;
    }
    mStatusShown = false;
    mStatusScreen->set_text(QStringLiteral("Quib running"));
    log_host(QStringLiteral("debug"), QStringLiteral("_instance_quib(): QUIB instanced"));
}

QString QuibHostModule::remove_quib(const QString&) {
    if (!mSession->quib() && !mPipeline->unpacking() && !mPipeline->awaiting_confirmation()) {
        log_host(QStringLiteral("debug"), QStringLiteral("remove_quib(): no QUIB loaded"));
        return QStringLiteral("no QUIB loaded");
    }
    mPipeline->drop();
    mSession->drop();
    mShownRegion.reset();
    mHadPeer = !mLink->connections().isEmpty();
    if (mDisconnected)
        mDisconnected->hide();
    mTask.set_canvas(mStatusCanvas);
    mTask.set_canvas_region(std::nullopt);
    mTask.set_fullscreen(false);
    show_status_screen();
    mPipeline->wait_for_package();
    log_host(QStringLiteral("notice"), QStringLiteral("remove_quib(): QUIB removed"));
    return {};
}

// --- the session ---

void QuibHostModule::set_instancer(QuibInstancer instancer) {
    mSession->set_instancer(std::move(instancer));
}

QuibInstance* QuibHostModule::quib() const {
    return mSession->quib();
}

QWidget* QuibHostModule::quib_root() const {
    return mSession->root();
}

QVariant QuibHostModule::add_log_entry(QObject* source, const QString& level,
                                       const QVariant& content) {
    return mSession->add_log_entry(source, level, content);
}

QVariant QuibHostModule::set_variable(const QString& name, const QVariant& value) {
    return mSession->set_variable(name, value);
}

QString QuibHostModule::get_variable(const QString& name) const {
    return mSession->get_variable(name);
}

QStringList QuibHostModule::get_variables() const {
    return mSession->get_variables();
}

bool QuibHostModule::add_widget_factory(const QString& product_id, const QString& product_name,
                                        const QJSValue& object, const QString& method) {
    return mSession->add_widget_factory(product_id, product_name, object, method);
}

bool QuibHostModule::remove_widget_factory(const QString& product_id) {
    return mSession->remove_widget_factory(product_id);
}

int QuibHostModule::widget_factory_task_id(const QString& product_id) const {
    return mSession->widget_factory_task_id(product_id);
}

std::optional<Cmdline> QuibHostModule::parse_cmdline(const QString& text) const {
    return quib_host::parse_cmdline(text);
}

QVariant QuibHostModule::get_path_from_node(QObject* object) const {
    return mSession->get_path_from_node(object);
}

QObject* QuibHostModule::get_node_from_path(const QString& path) const {
    return mSession->get_node_from_path(path);
}

bool QuibHostModule::go_back() {
    return mSession->go_back();
}

// --- the task ---

QString QuibHostModule::show_region(const QRectF& rectangle, bool fullscreen) {
    mShownRegion = rectangle;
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

void QuibHostModule::kill() {
    log_host(QStringLiteral("debug"), QStringLiteral("kill()"));
    platform::end(this);
}

void QuibHostModule::exit() {
    kill();
}

QString QuibHostModule::get_tmp_dir() const {
    tuvi::Tuvi* c = tuvi::core();
    return (c ? c->get_tmp_dir() : QString()) + OWN_PATH_NAME + QString::number(mTask.id()) + u'/';
}

} // namespace quib_host
