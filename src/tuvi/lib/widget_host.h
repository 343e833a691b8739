#pragma once

#include "input_dispatch.h"
#include "platform/node.h"
#include "widget_contract.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>

namespace tuvi {

class ContainerBase;
class Task;
class WidgetHost;

// The part of a host API that every host offers: overlay drawing, passed on to
// the host, and widget-frame input from the source the host kind finds for an
// object (the object then has the metadata "widget_frame" naming it).
class HostApiBase : public WidgetHostApi {
    Q_OBJECT
  public:
    explicit HostApiBase(WidgetHost* host);
    void enable_overlay_draw(QObject* obj) override;
    void disable_overlay_draw(QObject* obj) override;
    void update_overlay_draw() override;
    // True whenever the host kind found a source for the object.
    bool enable_widget_frame_input(QObject* obj) override;
    bool disable_widget_frame_input(QObject* obj) override;

  protected:
    // The source of the object's widget-frame input (as a QObject), or null.
    virtual QObject* frame_input_source(QObject* obj) const = 0;

    QPointer<WidgetHost> mHost;
};

// Draws the host's overlay above every container.
class WidgetOverlay : public QWidget {
    Q_OBJECT
  public:
    explicit WidgetOverlay(WidgetHost* host);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    WidgetHost* mHost;
};

// The core of a widget host (a panel or a grid): containers in stacking order
// in "widget_containers", the overlay above them, the port prefix, up to eight
// fingers routed to the containers' views, late factories, margins, and the
// host file (saved and loaded as JSON). A host kind says what its containers
// are, how its widgets are named and how a point reaches a container's view.
class WidgetHost : public QWidget, public platform::Node, public CanvasInputReceiver {
    Q_OBJECT
  public:
    static constexpr int NUM_FINGERS = 8;
    // Bounds of what a loaded file may give, in pixels.
    static constexpr int MAX_WIDGET_SIZE = 4096;
    static constexpr int MAX_POSITION = 16384;
    static constexpr qint64 MAX_FILE_SIZE = 16 * 1024 * 1024;

    explicit WidgetHost(QWidget* parent = nullptr);
    ~WidgetHost() override;

    void ready() override;
    void ending() override;

    void set_io_ports_path_prefix(const QString& prefix) { mPrefix = prefix; }
    QString io_ports_path_prefix() const { return mPrefix; }
    WidgetHostApi* host_api_object() const { return mHostApi; }

    // An empty container on top of the stack.
    ContainerBase* new_container();
    // Null when the task is no factory or its create function gives nothing.
    ContainerBase* add_factory_widget(int factory_task_id, const QPointF& position);
    void toggle_edit_mode(bool on);
    bool edit_mode() const { return mEditMode; }
    // In stacking order, bottom first.
    QList<ContainerBase*> containers() const;
    void clear();

    // False (and an error in the log naming the path) when the file could not be
    // written; the old file then stays whole.
    bool save_to_file(const QString& path);
    // False when the file gave no containers to load (missing, unreadable,
    // malformed or of another version); the host is empty then. An unreadable,
    // too large or malformed file is logged with its path; the last two are
    // copied aside (PATH.bad, PATH.bad.1, ...) and left as they were.
    bool load_from_file(const QString& path);

    void enable_overlay_draw(QObject* obj);
    void disable_overlay_draw(QObject* obj);
    void update_overlay_draw();
    void draw_overlay(QPainter* painter);
    int overlay_registrations() const { return int(mOverlayObjects.size()); }

    // The size the host was laid out at (kept in its file; for an older file the
    // box from the origin over its containers), grown to take in every
    // container; empty until known.
    QSize design_size() const;
    // From the origin to the far corner of the containers; empty without any.
    QSize widgets_box() const;
    void set_design_size(const QSize& size) { mDesignSize = size; }

    // Backgrounds and margins from how the containers cover each other.
    void update_margins();

    void _canvas_input(const platform::InputEvent& event) override;

    QWidget* containers_holder() const { return mContainers; }
    QWidget* overlay() const { return mOverlay; }
    // The container finger `slot` pressed on, or null.
    ContainerBase* finger(int slot) const;

  protected:
    // The host kind's API object; set once, by the constructor of the kind.
    void set_host_api(WidgetHostApi* api) { mHostApi = api; }
    virtual ContainerBase* make_container(QWidget* parent) = 0;
    // The name of a new widget from a factory (a container named it +
    // "_container" does not exist yet).
    virtual QString new_widget_name(QObject* widget, const QVariantMap& factory) const = 0;
    // Hands a point (host coordinates) of finger `slot` to the container's view.
    virtual void send_point(ContainerBase* c, int slot, const QPointF& local,
                            std::optional<bool> down) = 0;
    // A press found this container.
    virtual void pressed(ContainerBase*) {}
    // Key events that reach the host; dropped unless the kind takes them.
    virtual void key_input(const platform::InputEvent&) {}
    // Whether a dangling control's drop may go to this container.
    virtual bool takes_drops(const ContainerBase*) const { return true; }
    bool container_name_taken(const QString& name) const;

    template <class C> QList<C*> containers_as() const {
        QList<C*> out;
        for (ContainerBase* c : containers())
            out.append(static_cast<C*>(c));
        return out;
    }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void on_task_added(tuvi::Task* task);
    void watch(ContainerBase* container);
    ContainerBase* container_at(const QPointF& local, bool drop) const;

    QString mPrefix;
    QSize mDesignSize;
    WidgetHostApi* mHostApi = nullptr;
    QWidget* mContainers;
    WidgetOverlay* mOverlay;
    QPointer<ContainerBase> mFingers[NUM_FINGERS];
    QHash<QObject*, QPair<QPointer<QObject>, QPointer<ContainerBase>>> mOverlayObjects;
    QList<QObject*> mOverlayOrder;
    bool mLoading = false;
    bool mEditMode = false;
    bool mStarted = false;
};

// A host kind's typed view of its containers.
template <class Container> class WidgetHostOf : public WidgetHost {
  public:
    using WidgetHost::WidgetHost;
    Container* add_widget_container() { return static_cast<Container*>(new_container()); }
    // Null when the task is no factory or its create function gives nothing.
    Container* add_widget(int factory_task_id, const QPointF& position) {
        return static_cast<Container*>(add_factory_widget(factory_task_id, position));
    }
    QList<Container*> get_widget_containers() const { return containers_as<Container>(); }
    // The container finger `slot` pressed on, or null.
    Container* finger_container(int slot) const { return static_cast<Container*>(finger(slot)); }

  protected:
    ContainerBase* make_container(QWidget* parent) override { return new Container(parent); }
};

} // namespace tuvi
