#pragma once

#include "canvas.h"
#include "platform/node.h"
#include "tuvi/task_handle.h"

#include <QPointer>
#include <QStringList>
#include <QTransform>
#include <QVariant>
#include <QWidget>

class QLabel;

namespace tuvi {

class WidgetHostApi;

// What every host's container has: a rectangle with a background of its own,
// the widget's name, product id, orientation and configuration text, the
// configuration canvas and its settings task, and the label that shows the
// product id while the widget has not come. A host kind says how the widget is
// placed and drawn (its view: a frame on a panel, a canvas on a grid).
class ContainerBase : public QWidget, public platform::Node {
    Q_OBJECT
  public:
    // The side of the container that the widget's top edge faces.
    static constexpr int ORIENTATION_N = 0;
    static constexpr int ORIENTATION_E = 1;
    static constexpr int ORIENTATION_S = 2;
    static constexpr int ORIENTATION_W = 3;
    static constexpr QSize DEFAULT_SIZE{160, 120};

    explicit ContainerBase(QWidget* parent = nullptr);
    ~ContainerBase() override;

    // The widget leaves the tree: every node of it ends now (its ports go), and
    // the settings task closes.
    void ending() override;

    // Orientations outside 0..3 count as N.
    void init(WidgetHostApi* host_api, const QString& widget_name, const QString& product_id = {},
              int orientation = ORIENTATION_N, const QVariant& config_string = QStringLiteral(""));
    // Takes the widget, gives it the metadata and the port prefix, places it and
    // readies it, then loads the configuration text. Once only; a widget the
    // host kind cannot hold is not taken.
    void add_widget(QObject* widget, const QString& ports_prefix);

    QObject* get_widget() const { return mWidget; }
    QString get_widget_name() const { return mWidgetName; }
    QString get_widget_product_id() const { return mProductId; }
    int get_widget_orientation() const { return mOrientation; }
    // The widget's own text when it gives one, else the text given to init.
    QVariant get_widget_config_string();
    Canvas* get_config_canvas() const { return mConfigCanvas; }
    // The view's clockwise turn in degrees.
    int get_widget_rotation() const { return 90 * mOrientation; }
    void rotate();
    // The margin around the view (a host kind may draw none); lays it out again.
    void set_widget_margin(int margin);
    int widget_margin() const { return mMargin; }
    // Moves and sizes the container and lays its view out at once (a hidden
    // widget hears of its own geometry only when it is shown).
    void set_rect(const QRect& rect);
    void set_position(const QPoint& pos) { set_rect(QRect(pos, size())); }
    void set_size(const QSize& size) { set_rect(QRect(pos(), size)); }
    void set_background_opaque(bool opaque);
    bool background_opaque() const { return mOpaque; }

    // Opens the settings task under the parent task; nothing without a widget
    // with a configuration canvas or while one is open.
    void configure(int parent_task_id);
    int settings_task_id() const { return mSettingsTask.id(); }
    QLabel* product_id_label() const { return mLabel; }

    // The widget's view: whether there is one to take input, its size (the
    // widget's own, unturned coordinates) and its placement in the container.
    virtual bool has_view() const = 0;
    virtual QSizeF view_size() const = 0;
    QTransform view_to_container() const;
    // A point of the container's parent (the host) in view coordinates.
    QPointF view_point(const QPointF& host_pos) const;

  signals:
    void rect_changed();

  protected:
    // Whether this kind of host holds the widget at all.
    virtual bool accepts(QObject* widget) const = 0;
    // Before the metadata is set: turn the widget's placeholders into views.
    virtual void prepare_widget(QObject*) {}
    // The metadata names under which the widget gets its port prefix.
    virtual QStringList prefix_keys() const = 0;
    // Places the widget (not yet readied) in the container's tree.
    virtual void place_widget(QObject* widget) = 0;
    // Lays the view out for the container's size, orientation and margin.
    virtual void lay_out_view() = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void make_config_canvas(QObject* widget);
    void sync_rect();
    void give_up_focus();
    bool settings_go_back();

    QPointer<WidgetHostApi> mHostApi;
    QPointer<QObject> mWidget;
    QString mWidgetName;
    QString mProductId;
    int mOrientation = ORIENTATION_N;
    QVariant mConfigString = QStringLiteral("");
    QLabel* mLabel;
    QPointer<Canvas> mConfigCanvas;
    TaskHandle mSettingsTask;
    int mMargin = 0;
    bool mOpaque = true;
    QRect mLaidOut;
};

// Placement of a view of `view` size turned clockwise by orientation quarter
// turns and centred in a container of `container` size.
QTransform centred_view_transform(const QSizeF& container, int orientation, const QSizeF& view);
// The view point of a container point: half the view's size plus the point's
// offset from the container's centre turned back by the orientation.
QPointF centred_view_point(const QSizeF& container, int orientation, const QSizeF& view,
                           const QPointF& container_pos);

// The widget's child QWidget named `name`, or null.
QWidget* widget_child(QObject* widget, const QString& name);

} // namespace tuvi
