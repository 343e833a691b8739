#include "io_ports_connector_gui.h"

#include "connection_item.h"
#include "connections_file.h"
#include "data_router/data_router.h"
#include "io_ports_connector.h"
#include "platform/end.h"
#include "platform/paths.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/lib/node_selector.h"
#include "tuvi/lib/scroller.h"
#include "tuvi/log.h"
#include "tuvi/tuvi.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace io_ports_connector {

namespace theme = tuvi::canvas_style;

namespace {
const QString ADD_BUTTON = QStringLiteral("add_connection_button");
const QString TOGGLE_BUTTON = QStringLiteral("toggle_connection_button");
const QString REMOVE_BUTTON = QStringLiteral("remove_connection_button");
const QString SAVE_BUTTON = QStringLiteral("save_button");

bool is_at_or_below(const QObject* obj, const QObject* root) {
    for (const QObject* o = obj; o; o = o->parent())
        if (o == root)
            return true;
    return false;
}

void remove_from(QHash<QString, QList<ConnectionItem*>>& index, const QString& path,
                 ConnectionItem* item) {
    auto it = index.find(path);
    if (it == index.end())
        return;
    it->removeAll(item);
    if (it->isEmpty())
        index.erase(it);
}
} // namespace

IoPortsConnectorGui::IoPortsConnectorGui(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("io_ports_connector_gui"));
    setStyleSheet(
        QStringLiteral("#connection_item { text-align: left; padding: 4px; min-height: %5px;"
                       " max-height: %5px; }"
                       "#connection_item QWidget { background: transparent; }"
                       "#side_label, #empty_label { color: %4; }"
                       "#connection_item:checked { background: %1; color: %2;"
                       " border: 2px solid %3; }"
                       "#hint_label { color: %4; }"
                       "#status_label[error=\"true\"] { color: #ff7b72; }")
            .arg(theme::css(theme::LOG_SELECTION), theme::css(theme::TEXT),
                 theme::css(theme::ACCENT), theme::css(theme::MUTED_TEXT))
            .arg(ConnectionItem::HEIGHT - 2 * 4 - 2 * 1));
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);
    top->setSpacing(6);

    mHint = new QLabel(this);
    mHint->setObjectName(QStringLiteral("hint_label"));
    mHint->setWordWrap(true);
    mHint->hide();
    top->addWidget(mHint);

    mItemsContainer = new tuvi::ScrollerContainer(this);
    mItemsContainer->setObjectName(QStringLiteral("items_container"));
    mItemsWidget = new QWidget;
    mItemsWidget->setObjectName(QStringLiteral("items"));
    mItemsLayout = new QVBoxLayout(mItemsWidget);
    mItemsLayout->setContentsMargins(0, 0, 0, 0);
    mItemsLayout->setSpacing(4);
    mEmpty = new QLabel(tr("No connections yet. Add one to carry the values of an output port"
                           " to an input port."),
                        mItemsWidget);
    mEmpty->setObjectName(QStringLiteral("empty_label"));
    mEmpty->setWordWrap(true);
    mItemsLayout->addWidget(mEmpty);
    mItemsLayout->addStretch(1);
    mItemsContainer->set_content(mItemsWidget);
    mItemsContainer->installEventFilter(this);
    top->addWidget(mItemsContainer, 1);

    auto* router = data_router::router();
    mOutputSelector = new tuvi::NodeSelector(this);
    mOutputSelector->setObjectName(QStringLiteral("output_port_selector"));
    mInputSelector = new tuvi::NodeSelector(this);
    mInputSelector->setObjectName(QStringLiteral("input_port_selector"));
    if (router) {
        mOutputSelector->set_root(router->output_root());
        mInputSelector->set_root(router->input_root());
    }
    for (auto* selector : {mOutputSelector, mInputSelector}) {
        selector->hide();
        top->addWidget(selector, 1);
    }

    mStatus = new QLabel(this);
    mStatus->setObjectName(QStringLiteral("status_label"));
    mStatus->setWordWrap(true);
    mStatus->hide();
    top->addWidget(mStatus);

    mButtons = new QWidget(this);
    mButtons->setObjectName(QStringLiteral("buttons"));
    auto* row = new QHBoxLayout(mButtons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const std::pair<QString, QString> buttons[] = {{ADD_BUTTON, tr("Add")},
                                                   {TOGGLE_BUTTON, tr("Toggle")},
                                                   {REMOVE_BUTTON, tr("Remove")},
                                                   {SAVE_BUTTON, tr("Save")}};
    for (const auto& [name, text] : buttons) {
        auto* b = new QPushButton(text, mButtons);
        b->setObjectName(name);
        b->setMinimumHeight(theme::MIN_CONTROL_HEIGHT);
        row->addWidget(b, 1);
    }
    top->addWidget(mButtons);
}

IoPortsConnectorGui::~IoPortsConnectorGui() {
    ending();
}

QString IoPortsConnectorGui::conf_path() {
    return QDir(platform::user_data_dir()).filePath(CONF_FILE);
}

QPushButton* IoPortsConnectorGui::button(const QString& name) const {
    return mButtons->findChild<QPushButton*>(name, Qt::FindDirectChildrenOnly);
}

void IoPortsConnectorGui::ready() {
    if (mStarted)
        return;
    mStarted = true;
    load();
    list_router_connections();
    follow_router();
    connect(button(ADD_BUTTON), &QPushButton::clicked, this, &IoPortsConnectorGui::add_connection);
    connect(button(TOGGLE_BUTTON), &QPushButton::clicked, this,
            &IoPortsConnectorGui::toggle_connection);
    connect(button(REMOVE_BUTTON), &QPushButton::clicked, this,
            &IoPortsConnectorGui::remove_connection);
    connect(button(SAVE_BUTTON), &QPushButton::clicked, this, &IoPortsConnectorGui::save);
    connect(mOutputSelector, &tuvi::NodeSelector::node_selected, this,
            &IoPortsConnectorGui::on_output_selected);
    connect(mInputSelector, &tuvi::NodeSelector::node_selected, this,
            &IoPortsConnectorGui::on_input_selected);
    connect(mOutputSelector, &tuvi::NodeSelector::canceled, this, &IoPortsConnectorGui::show_list);
    connect(mInputSelector, &tuvi::NodeSelector::canceled, this, &IoPortsConnectorGui::show_list);
    // What the user changed and did not save is saved on the way out.
    if (tuvi::Tuvi* c = tuvi::core())
        connect(c, &tuvi::Tuvi::about_to_quit, this, [this] {
            if (mUnsaved)
                save();
        });
    fit_items();
}

void IoPortsConnectorGui::ending() {
    for (const QMetaObject::Connection& c : std::as_const(mRouterConns))
        disconnect(c);
    mRouterConns.clear();
}

void IoPortsConnectorGui::load() {
    const QString path = conf_path();
    const LoadResult loaded = load_connections_file(path);
    const QString kept = loaded.kept_as.isEmpty()
                             ? QString()
                             : QStringLiteral("; a copy is kept as ") + loaded.kept_as;
    if (loaded.status == LoadResult::Status::Damaged)
        tuvi::log_notice(this, QStringLiteral("load(): ") + path + QStringLiteral(" is damaged (") +
                                   loaded.problem +
                                   QStringLiteral("); the connections before it were loaded") +
                                   kept);
    else if (!loaded.problem.isEmpty())
        tuvi::log_notice(this, QStringLiteral("load(): ") + path + QStringLiteral(" not loaded (") +
                                   loaded.problem + QLatin1Char(')') + kept);
    if (loaded.skipped > 0)
        tuvi::log_notice(this, QStringLiteral("load(): ") + path + QStringLiteral(": skipped ") +
                                   QString::number(loaded.skipped) +
                                   QStringLiteral(" connections without a text output and input"
                                                  " or with a disabled flag that is not true or "
                                                  "false"));
    qCDebug(lc_connector) << "loaded" << loaded.connections.size() << "connections from" << path;
    for (const SavedConnection& c : loaded.connections)
        if (ConnectionItem* item = add_item(c.output, c.input, c.disabled))
            item->activate_connection();
}

void IoPortsConnectorGui::list_router_connections() {
    auto* router = data_router::router();
    if (!router)
        return;
    const QVariantList connections = router->get_connections();
    for (const QVariant& v : connections) {
        const QVariantMap c = v.toMap();
        add_item(c.value(QStringLiteral("output")), c.value(QStringLiteral("input")));
    }
}

void IoPortsConnectorGui::follow_router() {
    auto* r = data_router::router();
    if (!r)
        return;
    using R = data_router::DataRouter;
    mRouterConns
        << connect(r, &R::output_port_added, this, &IoPortsConnectorGui::on_output_port_added)
        << connect(r, &R::input_port_added, this, &IoPortsConnectorGui::on_input_port_added)
        << connect(r, &R::output_port_removed, this,
                   [this](const QString& path) { on_port_removed(path, true); })
        << connect(r, &R::input_port_removed, this,
                   [this](const QString& path) { on_port_removed(path, false); })
        << connect(r, &R::connection_added, this, &IoPortsConnectorGui::on_connection_added)
        << connect(r, &R::connection_removed, this, &IoPortsConnectorGui::on_connection_removed);
}

QString IoPortsConnectorGui::output_path_of(const QVariant& v) const {
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    auto* r = data_router::router();
    return r && v.canConvert<QObject*>() ? r->output_node_to_port_path(v.value<QObject*>())
                                         : QString();
}

QString IoPortsConnectorGui::input_path_of(const QVariant& v) const {
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    auto* r = data_router::router();
    return r && v.canConvert<QObject*>() ? r->input_node_to_port_path(v.value<QObject*>())
                                         : QString();
}

ConnectionItem* IoPortsConnectorGui::item(const QString& output_path,
                                          const QString& input_path) const {
    return mByKey.value({output_path, input_path});
}

ConnectionItem* IoPortsConnectorGui::add_item(const QVariant& output, const QVariant& input,
                                              bool disabled) {
    const QString out = output_path_of(output);
    const QString in = input_path_of(input);
    if (out.isEmpty() || in.isEmpty())
        return nullptr;
    const PathPair key{out, in};
    if (ConnectionItem* existing = mByKey.value(key))
        return existing;
    auto* item = new ConnectionItem(mItemsWidget);
    item->initialize(out, in, disabled);
    QPointer<ConnectionItem> guard(item);
    connect(item, &QPushButton::clicked, this, [this, guard] {
        if (guard)
            select(guard);
    });
    // Before the empty list's text and the stretch that keeps the items at the top.
    mItemsLayout->insertWidget(mItems.size(), item);
    mItems.append(item);
    mByKey.insert(key, item);
    mByOutput[out].append(item);
    mByInput[in].append(item);
    fit_items();
    return item;
}

void IoPortsConnectorGui::select(ConnectionItem* item) {
    if (mSelected && mSelected != item)
        mSelected->setChecked(false);
    mSelected = item;
    if (item)
        item->setChecked(true);
}

void IoPortsConnectorGui::add_connection() {
    mChosenOutput.clear();
    mChosenInput.clear();
    mHint->setText(tr("Choose the output port the values come from."));
    show_selector(mOutputSelector);
}

void IoPortsConnectorGui::on_output_selected(QObject* node) {
    mChosenOutput = output_path_of(QVariant::fromValue(node));
    mHint->setText(tr("Choose the input port that %1 goes to.").arg(mChosenOutput));
    show_selector(mInputSelector);
}

void IoPortsConnectorGui::on_input_selected(QObject* node) {
    mChosenInput = input_path_of(QVariant::fromValue(node));
    show_list();
    if (mChosenOutput.isEmpty() || mChosenInput.isEmpty())
        return;
    if (ConnectionItem* item = add_item(mChosenOutput, mChosenInput)) {
        item->activate_connection();
        mUnsaved = true;
    }
    set_status({}, false);
}

void IoPortsConnectorGui::toggle_connection() {
    if (!mSelected)
        return;
    mSelected->toggle_connection_disabled();
    mUnsaved = true;
    set_status({}, false);
}

void IoPortsConnectorGui::remove_connection() {
    ConnectionItem* item = mSelected;
    if (!item)
        return;
    const QString out = item->get_output_port_path();
    const QString in = item->get_input_port_path();
    mByKey.remove({out, in});
    remove_from(mByOutput, out, item);
    remove_from(mByInput, in, item);
    mItems.removeAll(item);
    mItemsLayout->removeWidget(item);
    mSelected = nullptr;
    if (auto* r = data_router::router())
        r->remove_connection(QVariant(out), QVariant(in));
    platform::end(item);
    mUnsaved = true;
    fit_items();
    set_status({}, false);
}

bool IoPortsConnectorGui::save() {
    QList<SavedConnection> list;
    list.reserve(mItems.size());
    for (const ConnectionItem* item : std::as_const(mItems))
        list.append({item->get_output_port_path(), item->get_input_port_path(),
                     item->is_connection_disabled()});
    const QString path = conf_path();
    QString error;
    if (!save_connections_file(path, list, &error)) {
        tuvi::log_error(this, QStringLiteral("save(): Unable to write ") + path +
                                  QStringLiteral(": ") + error);
        set_status(tr("Not saved: %1").arg(error), true);
        return false;
    }
    mUnsaved = false;
    set_status(list.size() == 1 ? tr("Saved 1 connection.")
                                : tr("Saved %1 connections.").arg(list.size()),
               false);
    return true;
}

void IoPortsConnectorGui::set_status(const QString& text, bool error) {
    mStatus->setText(text);
    mStatus->setProperty("error", error);
    mStatus->style()->unpolish(mStatus);
    mStatus->style()->polish(mStatus);
    mStatus->setVisible(!text.isEmpty() && !mButtons->isHidden());
}

void IoPortsConnectorGui::show_selector(tuvi::NodeSelector* selector) {
    mItemsContainer->hide();
    mButtons->hide();
    mStatus->hide();
    tuvi::NodeSelector* other = selector == mOutputSelector ? mInputSelector : mOutputSelector;
    other->hide();
    mHint->show();
    selector->show();
    // The tree may have changed while the selector was hidden; a level that went
    // away gives way to the root.
    QObject* current = selector->current_object();
    if (!current || !is_at_or_below(current, selector->root_object()))
        selector->go_to(selector->root_object());
    else
        selector->refresh();
}

void IoPortsConnectorGui::show_list() {
    mOutputSelector->hide();
    mInputSelector->hide();
    mHint->hide();
    mItemsContainer->show();
    mButtons->show();
    mStatus->setVisible(!mStatus->text().isEmpty());
    fit_items();
}

void IoPortsConnectorGui::fit_items() {
    mEmpty->setVisible(mItems.isEmpty());
    const int height = mItemsLayout->sizeHint().height();
    mItemsWidget->resize(mItemsContainer->width(), std::max(height, mItemsContainer->height()));
}

bool IoPortsConnectorGui::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mItemsContainer && event->type() == QEvent::Resize)
        fit_items();
    return QWidget::eventFilter(watched, event);
}

void IoPortsConnectorGui::on_output_port_added(data_router::OutputPort* port) {
    port_appeared(mByOutput.value(port->get_port_path()));
}

void IoPortsConnectorGui::on_input_port_added(data_router::InputPort* port) {
    port_appeared(mByInput.value(port->get_port_path()));
}

void IoPortsConnectorGui::port_appeared(const QList<ConnectionItem*>& items) {
    // A disabled item is not connected, but shows that its port is there now.
    for (ConnectionItem* item : items)
        if (item->is_connection_disabled())
            item->update_markings();
        else
            item->activate_connection();
}

void IoPortsConnectorGui::on_port_removed(const QString& path, bool output) {
    const QList<ConnectionItem*> items = (output ? mByOutput : mByInput).value(path);
    for (ConnectionItem* item : items)
        item->update_markings();
}

void IoPortsConnectorGui::on_connection_added(data_router::OutputPort* output,
                                              data_router::InputPort* input) {
    const QString out = output->get_port_path();
    const QString in = input->get_port_path();
    if (ConnectionItem* existing = item(out, in))
        existing->update_markings();
    else
        add_item(out, in);
}

void IoPortsConnectorGui::on_connection_removed(data_router::OutputPort* output,
                                                data_router::InputPort* input) {
    if (ConnectionItem* existing = item(output->get_port_path(), input->get_port_path()))
        existing->update_markings();
}

} // namespace io_ports_connector
