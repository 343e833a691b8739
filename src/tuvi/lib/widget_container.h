#pragma once

#include "canvas.h"
#include "platform/node.h"
#include "tuvi/task_handle.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QLabel;

namespace tuvi {

class WidgetFrame;
class WidgetHostApi;

// One widget on a panel: a rectangle with a background of its own, the widget's
// frame turned by the orientation, and the label that shows the product id
// while the widget has not come.
class WidgetContainer : public QWidget, public platform::Node {
    Q_OBJECT
  public:
    // The side of the container that the widget's top edge faces.
    static constexpr int ORIENTATION_N = 0;
    static constexpr int ORIENTATION_E = 1;
    static constexpr int ORIENTATION_S = 2;
    static constexpr int ORIENTATION_W = 3;
    static constexpr QSize DEFAULT_SIZE{160, 120};

    explicit WidgetContainer(QWidget* parent = nullptr);
    ~WidgetContainer() override;

    // The widget leaves the tree: every node of it ends now (its ports go), and
    // the settings task closes.
    void ending() override;

    // Orientations outside 0..3 count as N.
    void init(WidgetHostApi* host_api, const QString& widget_name, const QString& product_id = {},
              int orientation = ORIENTATION_N, const QVariant& config_string = QStringLiteral(""));
    // Takes the widget, gives it the metadata and the port prefix, places it in
    // the frame and readies it, then loads the configuration text. Once only.
    void add_widget(QObject* widget, const QString& ports_prefix);

    QObject* get_widget() const { return mWidget; }
    QString get_widget_name() const { return mWidgetName; }
    QString get_widget_product_id() const { return mProductId; }
    int get_widget_orientation() const { return mOrientation; }
    WidgetFrame* get_widget_frame() const { return mFrame; }
    // The widget's own text when it gives one, else the text given to init.
    QVariant get_widget_config_string();
    Canvas* get_config_canvas() const { return mConfigCanvas; }
    // The frame's clockwise turn in degrees.
    int get_widget_rotation() const { return 90 * mOrientation; }
    void rotate();
    // Kept only; a panel's containers draw no margin.
    void set_widget_margin(int margin) { mMargin = margin; }
    int widget_margin() const { return mMargin; }
    // Moves and sizes the container and lays its frame out at once (a hidden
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

  signals:
    void rect_changed();

  protected:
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
    WidgetFrame* mFrame;
    QLabel* mLabel;
    QPointer<Canvas> mConfigCanvas;
    TaskHandle mSettingsTask;
    int mMargin = 0;
    bool mOpaque = true;
    bool mEnded = false;
    QRect mLaidOut;
};

} // namespace tuvi
