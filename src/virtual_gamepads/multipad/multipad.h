#pragma once

#include "data_router/port_handle.h"
#include "platform/node.h"
#include "tuvi/lib/widget_contract.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

namespace virtual_gamepads {

class PolygonUtil;

// One polygon-shaped touch area working as a floating stick, an eight-way d-pad
// (its vector and a boolean per direction), a button or an analog trigger (0 at
// the bottom of the pad to 1 at its top). It publishes what the finger does on output ports below
// the widget's port prefix (and below `port_group` when one is set), and draws a gizmo on the
// host's overlay while a finger holds it.
class Multipad : public QWidget,
                 public platform::Node,
                 public tuvi::WidgetFrameInputReceiver,
                 public tuvi::OverlayDrawer {
    Q_OBJECT
  public:
    enum Mode { Stick, DPad, Button, Trigger };
    static constexpr qreal FRAME_PADDING = 5;
    static constexpr int BUTTON_RADIUS = 16;

    explicit Multipad(QWidget* parent = nullptr);
    ~Multipad() override;

    int radius = 64;
    int threshold = 0;
    QColor hi_color{255, 255, 255};
    QColor fg_color{0, 0, 255};
    QColor bg_color{0, 0, 128};

    void ready() override;
    void ending() override;

    // Ports of this pad go below prefix + "/" + group + "/" (set before the
    // configuration is loaded).
    void set_port_group(const QString& group) { mPortGroup = group; }
    QString port_group() const { return mPortGroup; }

    void set_polygon(const QList<QPointF>& vertices);
    QList<QPointF> polygon() const { return mVertices; }
    QList<QPointF> frame_vertices() const { return mFrameVertices; }
    void load_touchpad_config(const QVariantMap& config);
    QVariantMap touchpad_config() const { return mTouchpadConfig; }
    void turn_on();
    void turn_off();
    bool is_on() const { return mOn; }

    bool has_point(const QPointF& point) const;
    QPointF get_center() const;
    QPointF centroid() const { return mCentroid; }
    bool is_active() const { return mIndex != -1; }
    int finger() const { return mIndex; }
    QPointF get_vec() const;
    // Where the finger holding a trigger is, 0..1 upwards; 0 when not held.
    qreal trigger_value() const;
    Mode mode() const { return mMode; }
    QPointF gizmo_center() const { return mGizmoCenter; }
    QPointF gizmo_target() const { return mGizmoTarget; }
    // The full paths of the pad's output ports, in the order they were added.
    QStringList port_paths() const;

    void _widget_frame_input(const platform::InputEvent& event) override;
    void _overlay_draw(QPainter* painter) override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct EdgeTest {
        qreal x = 0, y = 0;   // vertex i
        qreal xj = 0, yj = 0; // the vertex before it
        qreal constant = 0, multiple = 0;
    };
    void add_port(const QString& name);
    void put(int port, const QVariant& value);
    void remove_ports();
    void prepare_point_test();
    tuvi::WidgetHostApi* host();
    QPointF pixel_vec() const;

    PolygonUtil* mPolygonUtil;
    QPointer<tuvi::WidgetHostApi> mWidgetHost;
    std::vector<std::pair<QString, data_router::PortHandle>> mOutputPorts;
    QString mPortGroup;
    QVariantMap mTouchpadConfig;
    Mode mMode = Button;
    bool mOn = false;
    QList<QPointF> mVertices;
    QPointF mCentroid;
    std::optional<QPointF> mIncenter;
    QList<QPointF> mFrameVertices;
    std::vector<EdgeTest> mPointTest;
    int mIndex = -1;
    QPointF mGizmoCenter;
    QPointF mGizmoTarget;
    bool mOverlayAsked = false;
};

// The vector of a d-pad from the finger's offset (screen y down): each
// component -1, 0 or 1.
QPointF dpad_vector(const QPointF& offset);
// The same for a bearing in degrees clockwise from screen-up, 0 to 360.
QPointF dpad_direction(qreal bearing);

} // namespace virtual_gamepads
