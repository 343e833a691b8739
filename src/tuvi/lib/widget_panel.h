#pragma once

#include "input_dispatch.h"
#include "platform/node.h"
#include "widget_contract.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace tuvi {

class Task;
class WidgetContainer;
class WidgetPanel;

// The host API of one panel: widget-frame input and overlay drawing.
class PanelHostApi : public WidgetHostApi {
    Q_OBJECT
  public:
    explicit PanelHostApi(WidgetPanel* panel);
    bool enable_widget_frame_input(QObject* obj) override;
    bool disable_widget_frame_input(QObject* obj) override;
    void enable_overlay_draw(QObject* obj) override;
    void disable_overlay_draw(QObject* obj) override;
    void update_overlay_draw() override;

  private:
    QPointer<WidgetPanel> mPanel;
};

// Draws the panel's overlay above every container.
class WidgetOverlay : public QWidget {
    Q_OBJECT
  public:
    explicit WidgetOverlay(WidgetPanel* panel);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    WidgetPanel* mPanel;
};

// Holds widgets in containers on a free-form surface, routes up to eight
// fingers to their frames, draws an overlay for the widgets that ask, and saves
// and loads its containers as a JSON file.
//
//   auto* panel = new tuvi::WidgetPanel(parent_widget);
//   platform::make_ready(panel);           // joins the canvas input
//   panel->set_io_ports_path_prefix("tuvi/widget_panel_1/");
//   panel->add_widget(factory_task_id, {0, 0});
//   panel->save_to_file(path);
class WidgetPanel : public QWidget, public platform::Node, public CanvasInputReceiver {
    Q_OBJECT
  public:
    static constexpr int NUM_FINGERS = 8;
    // Bounds of what a loaded file may give, in pixels.
    static constexpr int MAX_WIDGET_SIZE = 4096;
    static constexpr int MAX_POSITION = 16384;
    static constexpr qint64 MAX_FILE_SIZE = 16 * 1024 * 1024;

    explicit WidgetPanel(QWidget* parent = nullptr);
    ~WidgetPanel() override;

    void ready() override;
    void ending() override;

    void set_io_ports_path_prefix(const QString& prefix) { mPrefix = prefix; }
    QString io_ports_path_prefix() const { return mPrefix; }
    PanelHostApi* host_api() const { return mHostApi; }

    WidgetContainer* add_widget_container();
    // Null when the task is no factory or its create function gives nothing.
    WidgetContainer* add_widget(int factory_task_id, const QPointF& position);
    void toggle_edit_mode(bool on);
    bool edit_mode() const { return mEditMode; }
    QList<WidgetContainer*> get_widget_containers() const;
    void clear();

    // False (and an error in the log naming the path) when the file could not be
    // written; the old file then stays whole.
    bool save_to_file(const QString& path);
    // False when the file gave no containers to load (missing, unreadable,
    // malformed or of another version); the panel is empty then.
    bool load_from_file(const QString& path);

    void enable_overlay_draw(QObject* obj);
    void disable_overlay_draw(QObject* obj);
    void update_overlay_draw();
    void draw_overlay(QPainter* painter);
    int overlay_registrations() const { return int(mOverlayObjects.size()); }

    // Backgrounds and margins from how the containers cover each other.
    void update_margins();

    void _canvas_input(const platform::InputEvent& event) override;

    QWidget* containers_holder() const { return mContainers; }
    QWidget* overlay() const { return mOverlay; }
    // The container whose frame finger `slot` pressed on, or null.
    WidgetContainer* finger_container(int slot) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void on_task_added(tuvi::Task* task);
    void watch(WidgetContainer* container);
    WidgetContainer* container_at(const QPointF& local) const;
    void send_frame_point(WidgetContainer* c, int slot, const QPointF& local,
                          std::optional<bool> down);
    bool container_name_taken(const QString& name) const;

    QString mPrefix;
    PanelHostApi* mHostApi = nullptr;
    QWidget* mContainers;
    WidgetOverlay* mOverlay;
    QPointer<WidgetContainer> mFingers[NUM_FINGERS];
    QHash<QObject*, QPair<QPointer<QObject>, QPointer<WidgetContainer>>> mOverlayObjects;
    QList<QObject*> mOverlayOrder;
    bool mLoading = false;
    bool mEditMode = false;
    bool mStarted = false;
};

// The point of a panel position in the container's frame coordinates.
QPointF frame_point(const WidgetContainer* container, const QPointF& panel_pos);

} // namespace tuvi
