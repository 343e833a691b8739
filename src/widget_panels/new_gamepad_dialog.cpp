#include "new_gamepad_dialog.h"

#include "hosts_module.h"
#include "platform/end.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/tuvi.h"
#include "widget_panel_gui.h"
#include "widget_panel_task.h"
#include "widget_panels_main_gui.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace widget_panels {

namespace {
constexpr int COLUMNS = 3;

QPushButton* choice(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setMinimumHeight(tuvi::canvas_style::MIN_CONTROL_HEIGHT + 8);
    return b;
}

void clear(QGridLayout* layout, QButtonGroup* group) {
    for (QAbstractButton* b : group->buttons()) {
        group->removeButton(b);
        layout->removeWidget(b);
        b->hide();
        platform::end(b);
    }
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return l;
}
} // namespace

NewGamepadDialog* NewGamepadDialog::attach(WidgetPanelsMainGui* gui, HostsModule* module) {
    auto* dialog = new NewGamepadDialog(gui, module);
    auto* layout = qobject_cast<QVBoxLayout*>(gui->layout());
    auto* buttons = gui->findChild<QWidget*>(QStringLiteral("buttons"), Qt::FindDirectChildrenOnly);
    const int at = layout && buttons ? layout->indexOf(buttons) : -1;
    dialog->mOpenButton = new QPushButton(tr("New gamepad"), gui);
    dialog->mOpenButton->setObjectName(QStringLiteral("new_gamepad"));
    dialog->mOpenButton->setMinimumHeight(tuvi::canvas_style::MIN_CONTROL_HEIGHT + 8);
    if (layout) {
        layout->insertWidget(at < 0 ? layout->count() : at, dialog->mOpenButton);
        layout->insertWidget(1, dialog, 1);
    }
    connect(dialog->mOpenButton, &QPushButton::clicked, dialog, &NewGamepadDialog::open);
    return dialog;
}

NewGamepadDialog::NewGamepadDialog(WidgetPanelsMainGui* gui, HostsModule* module)
    : QWidget(gui), mGui(gui), mModule(module) {
    setObjectName(QStringLiteral("new_gamepad_dialog"));
    mMemory = new GamepadMemory(module, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading(tr("Controller"), this));
    mControllers = new QWidget(this);
    mControllersLayout = new QGridLayout(mControllers);
    mControllersLayout->setContentsMargins(0, 0, 0, 0);
    mControllerGroup = new QButtonGroup(this);
    layout->addWidget(mControllers);
    layout->addWidget(heading(tr("Layout"), this));
    mLayoutsBox = new QWidget(this);
    mLayoutsLayout = new QGridLayout(mLayoutsBox);
    mLayoutsLayout->setContentsMargins(0, 0, 0, 0);
    mLayoutGroup = new QButtonGroup(this);
    layout->addWidget(mLayoutsBox);
    mErrors = new QLabel(this);
    mErrors->setObjectName(QStringLiteral("gamepad_errors"));
    mErrors->setWordWrap(true);
    mErrors->setStyleSheet(
        QStringLiteral("color: %1;").arg(tuvi::canvas_style::css(tuvi::canvas_style::MUTED_TEXT)));
    layout->addWidget(mErrors);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    mMake = new QPushButton(tr("Make gamepad"), this);
    mMake->setObjectName(QStringLiteral("gamepad_make"));
    mCancel = new QPushButton(tr("Cancel"), this);
    mCancel->setObjectName(QStringLiteral("gamepad_cancel"));
    for (QPushButton* b : {mMake, mCancel}) {
        b->setMinimumHeight(tuvi::canvas_style::MIN_CONTROL_HEIGHT + 8);
        row->addWidget(b);
    }
    layout->addLayout(row);
    connect(mMake, &QPushButton::clicked, this, &NewGamepadDialog::make);
    connect(mCancel, &QPushButton::clicked, this, &NewGamepadDialog::close_dialog);
    connect(mLayoutGroup, &QButtonGroup::idClicked, this, [this] { mMake->setEnabled(true); });
    hide();
}

QList<QPushButton*> NewGamepadDialog::controller_buttons() const {
    QList<QPushButton*> out;
    for (QAbstractButton* b : mControllerGroup->buttons())
        out << static_cast<QPushButton*>(b);
    return out;
}

QList<QPushButton*> NewGamepadDialog::layout_buttons() const {
    QList<QPushButton*> out;
    for (QAbstractButton* b : mLayoutGroup->buttons())
        out << static_cast<QPushButton*>(b);
    return out;
}

QPushButton* NewGamepadDialog::button(const QString& name) const {
    return findChild<QPushButton*>(name);
}

void NewGamepadDialog::set_list_shown(bool shown) {
    if (!mGui)
        return;
    for (const char* name : {"items_container", "buttons"})
        if (auto* w = mGui->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            w->setVisible(shown);
    if (QWidget* rename = mGui->rename_dialog(); rename && !shown)
        rename->hide();
    if (mOpenButton)
        mOpenButton->setVisible(shown);
}

void NewGamepadDialog::open() {
    clear(mControllersLayout, mControllerGroup);
    clear(mLayoutsLayout, mLayoutGroup);
    mTargets = vjoy_targets();
    auto* later = choice(QStringLiteral("gamepad_controller_later"), tr("Later"), mControllers);
    mControllerGroup->addButton(later, 0);
    mControllersLayout->addWidget(later, 0, 0);
    for (int i = 0; i < int(mTargets.size()); ++i) {
        auto* b = choice(QStringLiteral("gamepad_controller_") + QString::number(i + 1),
                         mTargets[i].label, mControllers);
        mControllerGroup->addButton(b, i + 1);
        mControllersLayout->addWidget(b, (i + 1) / COLUMNS, (i + 1) % COLUMNS);
    }
    // The first controller is the likely one; without any, "Later".
    mControllerGroup->button(mTargets.isEmpty() ? 0 : 1)->setChecked(true);

    QStringList errors;
    mLayouts = load_gamepad_layouts(&errors);
    for (int i = 0; i < int(mLayouts.size()); ++i) {
        auto* b = choice(QStringLiteral("gamepad_layout_") + QString::number(i + 1),
                         mLayouts[i].name, mLayoutsBox);
        mLayoutGroup->addButton(b, i);
        mLayoutsLayout->addWidget(b, i / COLUMNS, i % COLUMNS);
    }
    QString note = mTargets.isEmpty()
                       ? tr("No vJoy controller is connected: choose one later in the I/O Ports "
                            "Connector.")
                       : QString();
    for (const QString& e : errors) {
        tuvi::log_error(this, QStringLiteral("Gamepad layout refused: ") + e);
        note += (note.isEmpty() ? QString() : QStringLiteral("\n")) + tr("Layout refused: ") + e;
    }
    mErrors->setText(note);
    mErrors->setVisible(!note.isEmpty());
    mMake->setEnabled(false);
    set_list_shown(false);
    show();
}

void NewGamepadDialog::close_dialog() {
    hide();
    set_list_shown(true);
}

QString NewGamepadDialog::make() {
    const int layout_index = mLayoutGroup->checkedId();
    if (!mGui || !mModule || layout_index < 0 || layout_index >= mLayouts.size())
        return {};
    const GamepadLayout layout = mLayouts[layout_index];
    const int target_index = mControllerGroup->checkedId() - 1;
    const VjoyTarget* target =
        target_index >= 0 && target_index < mTargets.size() ? &mTargets[target_index] : nullptr;
    const QString label =
        target ? layout.name + QStringLiteral(" (") + target->label + QLatin1Char(')')
               : layout.name;
    const QString id = mGui->new_panel(label);
    WidgetPanelTask* task = mModule->host_task(id);
    if (!task || !task->gui() || !task->gui()->panel())
        return {};
    const MadeGamepad made = fill_gamepad_panel(task->gui()->panel(), layout, target);
    if (!made.error.isEmpty())
        tuvi::log_error(this, QStringLiteral("make(): ") + made.error);
    // Loaded back from its file, the panel is laid out at the layout's size.
    task->gui()->save();
    task->gui()->load();
    keep_connections(made.connections);
    if (target)
        mMemory->remember(target->prefix, id);
    close_dialog();
    return id;
}

} // namespace widget_panels
