#include "widget_panel_gui.h"

#include "data_router/data_router.h"
#include "panel_viewport.h"
#include "placement.h"
#include "platform/end.h"
#include "platform/engine.h"
#include "platform/paths.h"
#include "reshape_control.h"
#include "reshape_grid.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/lib/node_selector.h"
#include "tuvi/lib/widget_container_base.h"
#include "tuvi/lib/widget_panel.h"
#include "tuvi/services/widgets_service.h"
#include "tuvi/task_handle.h"
#include "tuvi/tuvi.h"
#include "widget_factories_panel.h"

#include <QFile>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

namespace widget_panels {

namespace {
constexpr int ROW_HEIGHT = 52;
} // namespace

HostKind panel_kind() {
    return {QStringLiteral("widget_panel_gui"),    QStringLiteral("widget_panel"),
            QStringLiteral("etc/widget_panels.d"), QStringLiteral("widget_panel_"),
            QStringLiteral("widgets_service"),     [] { return new tuvi::WidgetPanel; }};
}

WidgetPanelGui::WidgetPanelGui(QWidget* parent) : WidgetPanelGui(panel_kind(), parent) {}

WidgetPanelGui::WidgetPanelGui(const HostKind& kind, QWidget* parent)
    : QWidget(parent), mKind(kind) {
    setObjectName(kind.gui_name);
    resize(1280, 736);
    mButtonArea = new QWidget(this);
    mButtonArea->setObjectName(QStringLiteral("button_area"));
    auto* row = new QWidget(mButtonArea);
    row->setObjectName(QStringLiteral("main_buttons"));
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(4, 4, 4, 4);
    row_layout->setSpacing(4);
    add_button(row, QStringLiteral("edit_widgets_button"), QStringLiteral("Edit"))
        ->setCheckable(true);
    add_button(row, QStringLiteral("add_widget_button"), QStringLiteral("Add"));
    add_button(row, QStringLiteral("add_output_port_button"), QStringLiteral("+Out"));
    add_button(row, QStringLiteral("add_input_port_button"), QStringLiteral("+In"));
    add_button(row, QStringLiteral("save_button"), QStringLiteral("Save"));
    add_button(row, QStringLiteral("load_button"), QStringLiteral("Load"));
    add_button(row, QStringLiteral("fullscreen_button"), QStringLiteral("Full"));
    mEditButtons = new QWidget(mButtonArea);
    mEditButtons->setObjectName(QStringLiteral("edit_buttons"));
    auto* edit_layout = new QHBoxLayout(mEditButtons);
    edit_layout->setContentsMargins(4, 0, 4, 4);
    edit_layout->setSpacing(4);
    add_button(mEditButtons, QStringLiteral("raiselower"), QStringLiteral("Stack"));
    add_button(mEditButtons, QStringLiteral("reshape"), QStringLiteral("Shape"));
    add_button(mEditButtons, QStringLiteral("rotate"), QStringLiteral("Turn"));
    add_button(mEditButtons, QStringLiteral("delete"), QStringLiteral("Delete"));
    add_button(mEditButtons, QStringLiteral("configure"), QStringLiteral("Setup"));
    mEditButtons->hide();

    mGridArea = new QWidget(this);
    mGridArea->setObjectName(QStringLiteral("grid_area"));
    // The host, its reshape controls and the reshape grid lie on a stage of the
    // host's design size, a canvas of its own that the viewport fits into the area.
    mStage = new QWidget;
    mStage->setObjectName(QStringLiteral("stage"));
    mPanel = kind.make_host();
    mPanel->setParent(mStage);
    mPanel->setObjectName(kind.host_name);
    mPanel->show();
    mControls = new QWidget(mStage);
    mControls->setObjectName(QStringLiteral("reshape_controls"));
    // The layer lies over the widgets: only its controls draw.
    mControls->setStyleSheet(QStringLiteral("#reshape_controls { background: transparent; }"));
    mControls->hide();
    mGrid = new ReshapeGrid(mStage);
    mGrid->hide();
    mStageCanvas = new tuvi::Canvas(this);
    mStageCanvas->setObjectName(QStringLiteral("stage_canvas"));
    mStageCanvas->set_resizable(false);
    mStageCanvas->set_content(mStage);
    mViewport = new PanelViewport(mGridArea);
    mEmptyHint = new QLabel(mGridArea);
    mEmptyHint->setObjectName(QStringLiteral("empty_hint"));
    mEmptyHint->setAlignment(Qt::AlignCenter);
    mEmptyHint->setWordWrap(true);
    mEmptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    mEmptyHint->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; padding: 24px;")
                                  .arg(tuvi::canvas_style::css(tuvi::canvas_style::MUTED_TEXT)));
    mFactories = new WidgetFactoriesPanel(this);
    mFactories->hide();
    mSavedTimer = new platform::Timer(SAVED_TIME, true, this);
    mSavedTimer->setObjectName(QStringLiteral("saved_timer"));
    connect(mSavedTimer, &platform::Timer::timeout, this,
            [this] { button(QStringLiteral("save_button"))->setText(QStringLiteral("Save")); });
    lay_out();

    connect(button(QStringLiteral("edit_widgets_button")), &QPushButton::toggled, this,
            &WidgetPanelGui::toggle_edit_mode);
    connect(button(QStringLiteral("add_widget_button")), &QPushButton::clicked, this, [this] {
        mFactories->show();
        mFactories->raise();
    });
    connect(button(QStringLiteral("add_output_port_button")), &QPushButton::clicked, this,
            [this] { choose_port(true); });
    connect(button(QStringLiteral("add_input_port_button")), &QPushButton::clicked, this,
            [this] { choose_port(false); });
    connect(button(QStringLiteral("save_button")), &QPushButton::clicked, this,
            &WidgetPanelGui::save);
    connect(button(QStringLiteral("load_button")), &QPushButton::clicked, this,
            &WidgetPanelGui::load);
    connect(button(QStringLiteral("fullscreen_button")), &QPushButton::clicked, this,
            &WidgetPanelGui::show_fullscreen);
    connect(button(QStringLiteral("raiselower")), &QPushButton::clicked, this,
            &WidgetPanelGui::raise_lower);
    connect(button(QStringLiteral("reshape")), &QPushButton::clicked, this,
            &WidgetPanelGui::reshape);
    connect(button(QStringLiteral("rotate")), &QPushButton::clicked, this, &WidgetPanelGui::rotate);
    connect(button(QStringLiteral("delete")), &QPushButton::clicked, this,
            &WidgetPanelGui::delete_selected);
    connect(button(QStringLiteral("configure")), &QPushButton::clicked, this,
            &WidgetPanelGui::configure);
    connect(mFactories, &WidgetFactoriesPanel::item_selected, this,
            [this](WidgetFactoryItem* item) {
                place_new(
                    mPanel->add_factory_widget(item->get_widget_factory_task_id(), QPointF(0, 0)));
                mFactories->hide();
                update_hint();
            });
    connect(mFactories, &WidgetFactoriesPanel::cancelled, mFactories, &QWidget::hide);
    connect(mGrid, &ReshapeGrid::finished, this, &WidgetPanelGui::reshape_finished);
}

WidgetPanelGui::~WidgetPanelGui() = default;

QPushButton* WidgetPanelGui::add_button(QWidget* holder, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, holder);
    b->setObjectName(name);
    b->setMinimumHeight(tuvi::canvas_style::MIN_CONTROL_HEIGHT);
    b->setMinimumWidth(tuvi::canvas_style::MIN_TOUCH_WIDTH);
    holder->layout()->addWidget(b);
    mButtons.insert(name, b);
    return b;
}

QPushButton* WidgetPanelGui::button(const QString& name) const {
    return mButtons.value(name);
}

void WidgetPanelGui::resizeEvent(QResizeEvent*) {
    lay_out();
}

void WidgetPanelGui::lay_out() {
    const int rows = mFullscreen ? 0 : mEditMode ? 2 : 1;
    mButtonArea->setVisible(!mFullscreen);
    mButtonArea->setGeometry(0, 0, width(), rows * ROW_HEIGHT);
    mButtonArea->findChild<QWidget*>(QStringLiteral("main_buttons"))
        ->setGeometry(0, 0, width(), ROW_HEIGHT);
    mEditButtons->setGeometry(0, ROW_HEIGHT, width(), ROW_HEIGHT);
    mGridArea->setGeometry(0, rows * ROW_HEIGHT, width(),
                           std::max(0, height() - rows * ROW_HEIGHT));
    const QSize area = mGridArea->size();
    const QSize design = design_size();
    mStageCanvas->set_size(design);
    const QRect stage(QPoint(0, 0), design);
    mPanel->setGeometry(stage);
    mControls->setGeometry(stage);
    mGrid->setGeometry(stage);
    mViewport->set_sizes(QSizeF(design), QSizeF(area));
    mEmptyHint->setGeometry(QRect(QPoint(0, 0), area));
    update_hint();
    mFactories->setGeometry(rect().adjusted(width() / 8, ROW_HEIGHT, -width() / 8, -8));
}

QRect WidgetPanelGui::visible_stage() const {
    const PanelView& view = mViewport->view();
    const QRectF shown(view.to_design(QPointF(0, 0)),
                       view.to_design(QPointF(mGridArea->width(), mGridArea->height())));
    return shown.toAlignedRect() & QRect(QPoint(0, 0), design_size());
}

void WidgetPanelGui::place_new(tuvi::ContainerBase* added) {
    if (!added)
        return;
    QList<QRect> taken;
    for (tuvi::ContainerBase* c : mPanel->containers())
        if (c != added)
            taken << c->geometry();
    added->set_position(free_spot(visible_stage(), added->size(), taken, ReshapeGrid::GRID_SIZE));
}

void WidgetPanelGui::update_hint() {
    mEmptyHint->setText(mEditMode ? QStringLiteral("Tap Add to place a widget.")
                                  : QStringLiteral("Tap Edit, then Add, to place a widget."));
    mEmptyHint->setVisible(mPanel->containers().isEmpty());
    mEmptyHint->raise();
}

QSize WidgetPanelGui::design_size() const {
    const QSize d = mPanel->design_size();
    return d.isEmpty() ? mGridArea->size().expandedTo(QSize(40, 40)) : d;
}

void WidgetPanelGui::init(const QString& panel_id, int task_id, const QString& ports_prefix) {
    mPanelId = panel_id;
    mTaskId = task_id;
    mPanel->set_io_ports_path_prefix(ports_prefix);
}

tuvi::WidgetPanel* WidgetPanelGui::panel() const {
    return qobject_cast<tuvi::WidgetPanel*>(mPanel);
}

void WidgetPanelGui::ready() {
    if (mStarted)
        return;
    mStarted = true;
    tuvi::Tuvi* c = tuvi::core();
    if (auto* service =
            c ? qobject_cast<tuvi::services::WidgetsService*>(c->get_service(mKind.service))
              : nullptr) {
        update_available_widgets(service->get_widget_factory_tasks());
        connect(service, &tuvi::services::WidgetsService::widget_factory_tasks_changed, this,
                &WidgetPanelGui::update_available_widgets);
    }
    if (c)
        connect(c, &tuvi::Tuvi::about_to_quit, this, &WidgetPanelGui::save_before_quit);
    // The stage is the content of a canvas of its own, not a child: it starts here.
    platform::make_ready(mStage);
    mViewport->show_canvas(mStageCanvas);
}

void WidgetPanelGui::update_available_widgets(const QList<int>& task_ids) {
    mFactories->update_available_widgets(task_ids);
}

QString WidgetPanelGui::panel_file_path() const {
    return platform::user_data_dir() + mKind.files_dir + QLatin1Char('/') + mKind.file_prefix +
           mPanelId + QStringLiteral(".conf");
}

void WidgetPanelGui::save() {
    platform::make_user_dir(mKind.files_dir);
    const bool saved = mPanel->save_to_file(panel_file_path());
    // The button says how it went for a moment.
    button(QStringLiteral("save_button"))
        ->setText(saved ? QStringLiteral("Saved") : QStringLiteral("Not saved"));
    mSavedTimer->start();
}

void WidgetPanelGui::load() {
    if (mEditMode)
        button(QStringLiteral("edit_widgets_button"))->setChecked(false);
    const QString path = panel_file_path();
    mLoadFailed = !mPanel->load_from_file(path) && QFile::exists(path);
    // A new panel is laid out at the size it is first shown at.
    if (mPanel->design_size().isEmpty())
        mPanel->set_design_size(design_size());
    mViewport->reset_zoom();
    lay_out();
}

void WidgetPanelGui::save_before_quit() {
    // A file that could not be read stays as it is unless the panel got widgets since.
    if (mPanelId.isEmpty() || (mLoadFailed && mPanel->containers().isEmpty()))
        return;
    save();
}

void WidgetPanelGui::show_fullscreen() {
    if (!mTask)
        return;
    // The grid area alone fills the screen, fitted as everywhere else.
    mFullscreen = true;
    lay_out();
    mTask->set_fullscreen(true);
}

bool WidgetPanelGui::go_back() {
    if (mTask && mTask->fullscreen()) {
        mFullscreen = false;
        lay_out();
        mTask->set_fullscreen(false);
        return true;
    }
    if (mPortSelector) {
        close_port_selector();
        return true;
    }
    if (mFactories->isHidden())
        return false;
    mFactories->hide();
    return true;
}

QList<ReshapeControl*> WidgetPanelGui::controls() const {
    QList<ReshapeControl*> out;
    for (QObject* child : mControls->children())
        if (auto* c = qobject_cast<ReshapeControl*>(child); c && !platform::is_ended(c))
            out.append(c);
    return out;
}

void WidgetPanelGui::toggle_edit_mode(bool on) {
    if (on == mEditMode)
        return;
    mEditMode = on;
    QPushButton* edit = button(QStringLiteral("edit_widgets_button"));
    if (edit->isChecked() != on)
        edit->setChecked(on);
    mEditButtons->setVisible(on);
    mControls->setVisible(on);
    mPanel->toggle_edit_mode(on);
    mViewport->set_pinch_enabled(on);
    if (!on)
        mViewport->reset_zoom();
    if (on) {
        for (tuvi::ContainerBase* c : mPanel->containers()) {
            auto* control = new ReshapeControl(mControls);
            control->set_control(c);
            connect(control, &ReshapeControl::clicked, this, [this, control] { select(control); });
            control->show();
        }
    } else {
        mSelected = nullptr;
        for (ReshapeControl* c : controls())
            platform::end(c);
        mGrid->hide();
        mWaitingForGrid = false;
    }
    lay_out();
}

void WidgetPanelGui::select(ReshapeControl* control) {
    if (control == mSelected)
        return;
    if (mSelected)
        mSelected->deselect();
    mSelected = control;
    control->select();
}

tuvi::ContainerBase* WidgetPanelGui::selected_container() const {
    return mSelected ? mSelected->get_control() : nullptr;
}

void WidgetPanelGui::raise_lower() {
    tuvi::ContainerBase* c = selected_container();
    if (!c)
        return;
    const QList<tuvi::ContainerBase*> all = mPanel->containers();
    if (all.isEmpty() || all.last() != c)
        c->raise();
    else
        c->lower();
}

void WidgetPanelGui::reshape() {
    mGrid->clear_painted_rect();
    mWaitingForGrid = true;
    mGrid->show();
    mGrid->raise();
}

void WidgetPanelGui::reshape_finished() {
    if (!mWaitingForGrid)
        return;
    mWaitingForGrid = false;
    mGrid->hide();
    const auto painted = mGrid->get_painted_rect();
    tuvi::ContainerBase* c = selected_container();
    if (!c || !painted)
        return;
    c->set_rect(*painted);
    mSelected->setGeometry(*painted);
}

void WidgetPanelGui::rotate() {
    if (tuvi::ContainerBase* c = selected_container())
        c->rotate();
}

void WidgetPanelGui::delete_selected() {
    tuvi::ContainerBase* c = selected_container();
    if (!c)
        return;
    platform::end(c);
    platform::end(mSelected);
    mSelected = nullptr;
    update_hint();
}

void WidgetPanelGui::configure() {
    if (tuvi::ContainerBase* c = selected_container())
        c->configure(mTaskId);
}

void WidgetPanelGui::choose_port(bool output) {
    auto* r = data_router::router();
    if (!r)
        return;
    close_port_selector();
    auto* selector = new tuvi::NodeSelector(this);
    // Opaque over what it covers (the theme's background).
    selector->setAttribute(Qt::WA_StyledBackground, true);
    selector->setObjectName(output ? mKind.output_selector : mKind.input_selector);
    selector->set_root(output ? r->output_root() : r->input_root());
    selector->setGeometry(mFactories->geometry());
    connect(selector, &tuvi::NodeSelector::canceled, this, &WidgetPanelGui::close_port_selector);
    connect(selector, &tuvi::NodeSelector::node_selected, this, &WidgetPanelGui::add_port_widget);
    mPortSelector = selector;
    platform::make_ready(selector);
    selector->show();
    selector->raise();
}

void WidgetPanelGui::close_port_selector() {
    if (mPortSelector) {
        // Hidden while still in its window, which then lets go of its controls
        // (it is often closed from inside one of them).
        if (QWidget* focus = window()->focusWidget(); focus && mPortSelector->isAncestorOf(focus))
            focus->clearFocus();
        mPortSelector->hide();
        platform::end(mPortSelector);
    }
    mPortSelector = nullptr;
}

void WidgetPanelGui::add_port_widget(QObject* port) {
    int type = -1;
    QString path;
    if (auto* in = qobject_cast<data_router::InputPort*>(port)) {
        type = in->get_port_type();
        path = in->get_port_path();
    } else if (auto* out = qobject_cast<data_router::OutputPort*>(port)) {
        type = out->get_port_type();
        path = out->get_port_path();
    } else {
        return;
    }
    close_port_selector();
    auto* service = tuvi::services::widgets_service();
    const int factory = service ? service->get_widget_factory_task_id(PORT_WIDGET_ID) : -1;
    tuvi::ContainerBase* c =
        factory > 0 ? mPanel->add_factory_widget(factory, QPointF(0, 0)) : nullptr;
    update_hint();
    if (!c)
        return;
    // Configured as its own port picker would: through its configuration text.
    if (auto* config = dynamic_cast<tuvi::WidgetConfig*>(c->get_widget())) {
        const QJsonObject o{{QStringLiteral("port_type"), type},
                            {QStringLiteral("port_path"), path},
                            {QStringLiteral("icon_path"), QString()}};
        config->load_widget_config_string(
            QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
}

} // namespace widget_panels
