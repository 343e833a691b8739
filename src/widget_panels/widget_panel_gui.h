#pragma once

#include "platform/engine.h"
#include "platform/node.h"
#include "reshape_control.h"
#include "tuvi/lib/node_selector.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace tuvi {
class Canvas;
class NodeSelector;
class TaskHandle;
class ContainerBase;
class WidgetHost;
class WidgetPanel;
} // namespace tuvi

namespace widget_panels {

class PanelViewport;
class ReshapeControl;
class ReshapeGrid;
class WidgetFactoriesPanel;

// What a host screen edits: the host kind, the names of the screen and its
// host, where the host files lie, and the service whose factories it offers.
struct HostKind {
    QString gui_name;
    QString host_name;
    // Below the user data directory; the file of host n is files_dir + "/" +
    // file_prefix + n + ".conf".
    QString files_dir;
    QString file_prefix;
    QString service;
    std::function<tuvi::WidgetHost*()> make_host;
    // The names of the node selectors of the port buttons.
    QString output_selector = QStringLiteral("output_port_selector");
    QString input_selector = QStringLiteral("input_port_selector");
};
// Widget panels.
HostKind panel_kind();

// The screen of one host: the host, its buttons and the editing tools.
class WidgetPanelGui : public QWidget, public platform::Node {
    Q_OBJECT
  public:
    // How long the save button says "Saved" (or "Not saved").
    static constexpr double SAVED_TIME = 2.0;
    // The part of the host's stage that the view shows, in stage coordinates.
    QRect visible_stage() const;
    static inline const QString PORT_WIDGET_ID = QStringLiteral("oru_widgets.io_port_widget");

    explicit WidgetPanelGui(QWidget* parent = nullptr);
    explicit WidgetPanelGui(const HostKind& kind, QWidget* parent = nullptr);
    ~WidgetPanelGui() override;

    // The task handle the screen changes for full screen (owned by its task object).
    void set_task(tuvi::TaskHandle* task) { mTask = task; }
    void init(const QString& panel_id, int task_id, const QString& ports_prefix);
    void ready() override;

    // The task's back operation: true when the screen handled the request.
    bool go_back();
    void update_available_widgets(const QList<int>& task_ids);
    void toggle_edit_mode(bool on);
    bool edit_mode() const { return mEditMode; }

    QString panel_file_path() const;
    void save();
    void load();
    // Saves on the way out of the application.
    void save_before_quit();
    void show_fullscreen();
    // Adds a port widget for a port of the output (true) or input tree.
    void choose_port(bool output);
    void add_port_widget(QObject* port);
    void close_port_selector();

    // The panel, or null when the screen edits another host kind.
    tuvi::WidgetPanel* panel() const;
    tuvi::WidgetHost* host() const { return mPanel; }
    WidgetFactoriesPanel* factories_panel() const { return mFactories; }
    ReshapeGrid* reshape_grid() const { return mGrid; }
    QWidget* reshape_controls() const { return mControls; }
    QWidget* grid_area() const { return mGridArea; }
    // The host's stage (design size) and the window that fits it into the grid area.
    QWidget* stage() const { return mStage; }
    tuvi::Canvas* stage_canvas() const { return mStageCanvas; }
    PanelViewport* viewport() const { return mViewport; }
    // The host's design size, or the grid area's size while it has none.
    QSize design_size() const;
    // Says what to do while the host has no widgets.
    QLabel* empty_hint() const { return mEmptyHint; }
    QWidget* edit_buttons() const { return mEditButtons; }
    QPushButton* button(const QString& name) const;
    tuvi::NodeSelector* port_selector() const { return mPortSelector; }
    ReshapeControl* selected_control() const { return mSelected; }
    QList<ReshapeControl*> controls() const;

    // The edit buttons.
    void raise_lower();
    void reshape();
    void rotate();
    void delete_selected();
    void configure();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPushButton* add_button(QWidget* holder, const QString& name, const QString& text);
    void select(ReshapeControl* control);
    void reshape_finished();
    void lay_out();
    void update_hint();
    tuvi::ContainerBase* selected_container() const;
    // Puts a widget just added into free space near the middle of the view.
    void place_new(tuvi::ContainerBase* added);

    HostKind mKind;
    QString mPanelId;
    int mTaskId = -1;
    tuvi::TaskHandle* mTask = nullptr;
    QWidget* mButtonArea;
    QWidget* mEditButtons;
    QWidget* mGridArea;
    QWidget* mStage;
    tuvi::Canvas* mStageCanvas;
    PanelViewport* mViewport;
    platform::Timer* mSavedTimer;
    QLabel* mEmptyHint;
    tuvi::WidgetHost* mPanel;
    QWidget* mControls;
    ReshapeGrid* mGrid;
    WidgetFactoriesPanel* mFactories;
    QMap<QString, QPushButton*> mButtons;
    QPointer<ReshapeControl> mSelected;
    QPointer<tuvi::NodeSelector> mPortSelector;
    bool mEditMode = false;
    bool mFullscreen = false;
    // The last load found a file it could not read.
    bool mLoadFailed = false;
    bool mStarted = false;
    bool mWaitingForGrid = false;
};

} // namespace widget_panels
