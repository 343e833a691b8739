#include "widget_panels_main_gui.h"

#include "hosts_module.h"
#include "platform/end.h"
#include "platform/paths.h"
#include "platform/saved_state.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/log.h"
#include "widget_panel_task.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>

namespace widget_panels {

namespace {
const QString KEY_VERSION = QStringLiteral("version");
const QString KEY_PANELS = QStringLiteral("panels");
const QString KEY_ID = QStringLiteral("id");
const QString KEY_LABEL = QStringLiteral("label");
const QString KEY_DISABLED = QStringLiteral("disabled");
const QString KEY_PORT_PREFIX = QStringLiteral("port_prefix");
const char* const DISABLED_PROP = "_panel_disabled";
// The port prefix the host got when it was made: it stays through renames, so
// the connections to its ports keep working.
const char* const PREFIX_PROP = "_panel_port_prefix";

// The list file: capped, version 0; a broken one is copied aside and left in
// place until the list is saved again.
platform::SavedState list_file(const QString& path) {
    platform::SavedState::Options o;
    o.max_size = WidgetPanelsMainGui::MAX_FILE_SIZE;
    o.aside = platform::SavedState::Aside::Copy;
    return platform::SavedState(path, o);
}

// A panel id: a positive whole number in plain decimal (it names a file).
bool valid_id(const QString& id) {
    bool ok = false;
    const qlonglong n = id.toLongLong(&ok);
    return ok && n >= 1 && n <= 1000000000 && QString::number(n) == id;
}
} // namespace

HostListKind panel_list_kind() {
    return {QStringLiteral("widget_panels_main_gui"),
            QStringLiteral("Widget panels"),
            WidgetPanelsMainGui::PANELS_CONFIG_DIR,
            WidgetPanelsMainGui::CONFIG_FILE_PATH,
            QStringLiteral("Widget Panel "),
            QStringLiteral("The panel's ports keep their names, so its connections keep working."),
            QStringLiteral("No panels yet. Tap New to make one.")};
}

WidgetPanelsMainGui::WidgetPanelsMainGui(QWidget* parent)
    : WidgetPanelsMainGui(panel_list_kind(), parent) {}

WidgetPanelsMainGui::WidgetPanelsMainGui(const HostListKind& kind, QWidget* parent)
    : QWidget(parent), mKind(kind) {
    setObjectName(kind.gui_name);
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(kind.title, this);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    layout->addWidget(title);
    auto* container = new QWidget(this);
    container->setObjectName(QStringLiteral("items_container"));
    auto* container_layout = new QVBoxLayout(container);
    container_layout->setContentsMargins(0, 0, 0, 0);
    mItems = new QWidget(container);
    mItems->setObjectName(QStringLiteral("items"));
    mItemsLayout = new QVBoxLayout(mItems);
    mItemsLayout->setContentsMargins(0, 0, 0, 0);
    container_layout->addWidget(mItems);
    mEmptyHint = new QLabel(kind.empty_hint, container);
    mEmptyHint->setObjectName(QStringLiteral("empty_hint"));
    mEmptyHint->setWordWrap(true);
    mEmptyHint->setAlignment(Qt::AlignCenter);
    mEmptyHint->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; padding: 24px;")
                                  .arg(tuvi::canvas_style::css(tuvi::canvas_style::MUTED_TEXT)));
    container_layout->addWidget(mEmptyHint);
    container_layout->addStretch();
    layout->addWidget(container, 1);

    mRenameDialog = new QWidget(this);
    mRenameDialog->setObjectName(QStringLiteral("rename_dialog"));
    auto* rename_layout = new QVBoxLayout(mRenameDialog);
    rename_layout->setContentsMargins(0, 0, 0, 0);
    mRenameEdit = new QLineEdit(mRenameDialog);
    mRenameEdit->setObjectName(QStringLiteral("rename_edit"));
    mRenameEdit->setMinimumHeight(tuvi::canvas_style::MIN_CONTROL_HEIGHT);
    auto* note = new QLabel(kind.rename_note, mRenameDialog);
    note->setObjectName(QStringLiteral("rename_note"));
    note->setWordWrap(true);
    auto* rename_buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Rename"), mRenameDialog);
    ok->setObjectName(QStringLiteral("rename_ok"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), mRenameDialog);
    cancel->setObjectName(QStringLiteral("rename_cancel"));
    rename_buttons->addWidget(ok);
    rename_buttons->addWidget(cancel);
    rename_layout->addWidget(mRenameEdit);
    rename_layout->addWidget(note);
    rename_layout->addLayout(rename_buttons);
    layout->addWidget(mRenameDialog);
    mRenameDialog->hide();
    mButtons.insert(QStringLiteral("rename_ok"), ok);
    mButtons.insert(QStringLiteral("rename_cancel"), cancel);
    connect(ok, &QPushButton::clicked, this, &WidgetPanelsMainGui::apply_rename);
    connect(mRenameEdit, &QLineEdit::returnPressed, this, &WidgetPanelsMainGui::apply_rename);
    connect(cancel, &QPushButton::clicked, mRenameDialog, &QWidget::hide);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("buttons"));
    auto* buttons_layout = new QHBoxLayout(buttons);
    buttons_layout->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<QString, QString>> names = {
        {QStringLiteral("new"), QStringLiteral("New")},
        {QStringLiteral("rename"), QStringLiteral("Rename")},
        {QStringLiteral("toggle"), QStringLiteral("Toggle")},
        {QStringLiteral("remove"), QStringLiteral("Remove")},
        {QStringLiteral("undo"), QStringLiteral("Undo")}};
    for (const auto& [name, text] : names) {
        auto* b = new QPushButton(text, buttons);
        b->setObjectName(name);
        b->setMinimumHeight(tuvi::canvas_style::MIN_CONTROL_HEIGHT + 8);
        buttons_layout->addWidget(b);
        mButtons.insert(name, b);
    }
    layout->addWidget(buttons);
    connect(button(QStringLiteral("new")), &QPushButton::clicked, this, [this] { new_panel(); });
    connect(button(QStringLiteral("rename")), &QPushButton::clicked, this,
            &WidgetPanelsMainGui::rename_selected);
    connect(button(QStringLiteral("toggle")), &QPushButton::clicked, this,
            &WidgetPanelsMainGui::toggle_selected);
    connect(button(QStringLiteral("remove")), &QPushButton::clicked, this,
            &WidgetPanelsMainGui::remove_selected);
    connect(button(QStringLiteral("undo")), &QPushButton::clicked, this,
            &WidgetPanelsMainGui::undo_remove);
    button(QStringLiteral("undo"))->hide();
    mUndoTimer = new platform::Timer(UNDO_TIME, true, this);
    mUndoTimer->setObjectName(QStringLiteral("undo_timer"));
    connect(mUndoTimer, &platform::Timer::timeout, this, &WidgetPanelsMainGui::drop_undo);
    update_selection_buttons();
}

void WidgetPanelsMainGui::update_selection_buttons() {
    for (const char* name : {"rename", "remove"})
        button(QLatin1String(name))->setEnabled(mSelected != nullptr);
}

QPushButton* WidgetPanelsMainGui::button(const QString& name) const {
    return mButtons.value(name);
}

QList<QPushButton*> WidgetPanelsMainGui::items() const {
    QList<QPushButton*> out;
    for (int i = 0; i < mItemsLayout->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(mItemsLayout->itemAt(i)->widget()))
            out.append(b);
    return out;
}

QPushButton* WidgetPanelsMainGui::item(const QString& id) const {
    for (QPushButton* b : items())
        if (b->objectName() == id)
            return b;
    return nullptr;
}

void WidgetPanelsMainGui::initialize(HostsModule* module) {
    mModule = module;
    platform::make_user_dir(mKind.config_dir);
    load_list();
}

QPushButton* WidgetPanelsMainGui::add_item(const QString& id, const QString& label, bool disabled) {
    auto* b = new QPushButton(label, mItems);
    b->setObjectName(id);
    b->setCheckable(true);
    b->setMinimumHeight(tuvi::canvas_style::MIN_CONTROL_HEIGHT + 8);
    mItemsLayout->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, b] { press_item(b); });
    mark_disabled(b, disabled);
    update_hint();
    return b;
}

void WidgetPanelsMainGui::update_hint() {
    mEmptyHint->setVisible(items().isEmpty() && !mKind.empty_hint.isEmpty());
}

void WidgetPanelsMainGui::mark_disabled(QPushButton* item, bool disabled) {
    item->setProperty(DISABLED_PROP, disabled);
    item->setStyleSheet(disabled ? QStringLiteral("color: %1;")
                                       .arg(tuvi::canvas_style::css(tuvi::canvas_style::MUTED_TEXT))
                                 : QString());
}

void WidgetPanelsMainGui::load_list() {
    const QString path = platform::user_data_dir() + mKind.config_file;
    const platform::SavedState::Result r = list_file(path).load();
    using Status = platform::SavedState::Status;
    if (r.status == Status::Broken || r.status == Status::TooLarge)
        tuvi::log_error(this, QStringLiteral("load_list(): Broken file ") + r.describe(path));
    else if (r.status == Status::Unreadable)
        tuvi::log_error(this, QStringLiteral("load_list(): Unable to read ") + path +
                                  QStringLiteral(": ") + r.error);
    if (!r.loaded())
        return;
    const QJsonObject& top = r.object;
    QSet<QString> seen;
    for (const QJsonValue& v : top.value(KEY_PANELS).toArray()) {
        const QJsonObject e = v.toObject();
        const QString id = e.value(KEY_ID).toString();
        const QJsonValue label = e.value(KEY_LABEL);
        if (!valid_id(id) || seen.contains(id) || !label.isString())
            continue;
        seen.insert(id);
        const bool disabled = e.value(KEY_DISABLED).toBool(false);
        QPushButton* b = add_item(id, label.toString(), disabled);
        // Lists written before prefixes were kept: the label gave the prefix.
        const QString prefix = e.value(KEY_PORT_PREFIX).toString();
        show(b, WidgetPanelTask::valid_prefix(prefix) ? prefix : QString(), !disabled);
    }
}

bool WidgetPanelsMainGui::save_list() {
    QJsonArray panels;
    for (QPushButton* b : items()) {
        QJsonObject entry{{KEY_ID, b->objectName()},
                          {KEY_LABEL, b->text()},
                          {KEY_DISABLED, b->property(DISABLED_PROP).toBool()}};
        const QString prefix = b->property(PREFIX_PROP).toString();
        if (!prefix.isEmpty())
            entry.insert(KEY_PORT_PREFIX, prefix);
        panels.append(entry);
    }
    const QString path = platform::user_data_dir() + mKind.config_file;
    QString error;
    if (!list_file(path).save(QJsonObject{{KEY_VERSION, 0}, {KEY_PANELS, panels}},
                              QJsonDocument::Compact, &error)) {
        tuvi::log_error(this, QStringLiteral("save_list(): Unable to write ") + path +
                                  QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

QString WidgetPanelsMainGui::new_panel(const QString& label) {
    drop_undo(); // the removed one's number may be taken now
    int n = 1;
    while (item(QString::number(n)))
        ++n;
    const QString id = QString::number(n);
    QPushButton* b = add_item(id, label.isEmpty() ? mKind.label_prefix + id : label, false);
    show(b, QString(), true);
    save_list();
    return id;
}

void WidgetPanelsMainGui::show(QPushButton* item, const QString& prefix, bool shown) {
    if (!mModule)
        return;
    if (WidgetPanelTask* task = mModule->show_host(item->objectName(), item->text(), shown, prefix))
        item->setProperty(PREFIX_PROP, task->ports_prefix());
}

void WidgetPanelsMainGui::remove_selected() {
    QPushButton* b = mSelected;
    if (!b)
        return;
    mRemoved = Removed{b->objectName(), b->text(), b->property(PREFIX_PROP).toString(),
                       b->property(DISABLED_PROP).toBool(), int(items().indexOf(b))};
    if (mModule)
        mModule->hide_host(b->objectName());
    mItemsLayout->removeWidget(b);
    mSelected = nullptr;
    platform::end(b);
    update_hint();
    update_selection_buttons();
    save_list();
    button(QStringLiteral("undo"))->show();
    mUndoTimer->start();
}

void WidgetPanelsMainGui::undo_remove() {
    if (!mRemoved || item(mRemoved->id)) {
        drop_undo();
        return;
    }
    const Removed r = *mRemoved;
    drop_undo();
    QPushButton* b = add_item(r.id, r.label, r.disabled);
    mItemsLayout->removeWidget(b);
    mItemsLayout->insertWidget(std::min(r.index, int(items().size())), b);
    show(b, WidgetPanelTask::valid_prefix(r.prefix) ? r.prefix : QString(), !r.disabled);
    save_list();
}

void WidgetPanelsMainGui::drop_undo() {
    mRemoved.reset();
    mUndoTimer->stop();
    button(QStringLiteral("undo"))->hide();
}

void WidgetPanelsMainGui::rename_selected() {
    if (!mSelected)
        return;
    mRenameEdit->setText(mSelected->text());
    mRenameDialog->show();
    mRenameEdit->setFocus();
}

void WidgetPanelsMainGui::apply_rename() {
    mRenameDialog->hide();
    const QString label = mRenameEdit->text().trimmed();
    if (!mSelected || label.isEmpty() || label == mSelected->text())
        return;
    mSelected->setText(label);
    if (mModule)
        if (WidgetPanelTask* task = mModule->host_task(mSelected->objectName()))
            task->set_label(label);
    save_list();
}

void WidgetPanelsMainGui::toggle_selected() {
    if (!mSelected || !mModule)
        return;
    WidgetPanelTask* task = mModule->host_task(mSelected->objectName());
    if (!task)
        return;
    const bool disable = task->task_shown();
    if (disable)
        task->close_task();
    else
        task->show_task();
    mark_disabled(mSelected, disable);
    save_list();
}

void WidgetPanelsMainGui::press_item(QPushButton* b) {
    if (mSelected && mSelected != b)
        mSelected->setChecked(false);
    mSelected = b;
    b->setChecked(true);
    update_selection_buttons();
}

} // namespace widget_panels
