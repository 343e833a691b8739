#pragma once

#include "platform/input_event.h"

#include <QObject>
#include <QString>
#include <QVariant>

class QPainter;

namespace tuvi {

// Keys of a widget factory task's properties.
namespace factory_keys {
inline const QString WIDGET_FACTORY = QStringLiteral("widget_factory");
inline const QString PRODUCT_NAME = QStringLiteral("product_name");
inline const QString PRODUCT_ID = QStringLiteral("product_id");
inline const QString CREATE_WIDGET_FUNC = QStringLiteral("create_widget_func");
// Optional: the short name new widgets of the factory are named from.
inline const QString DISPLAY_NAME = QStringLiteral("display_name");
} // namespace factory_keys

// The name a new widget of a factory (its task's properties) gets: the factory's display
// name (else its product name) made safe as a port path segment, a blank and the number.
QString new_widget_display_name(const QVariantMap& factory, int number);

// Metadata a host sets on every object of a widget, and what widgets set themselves.
namespace widget_meta {
inline const QString ROOT_NODE = QStringLiteral("widget_root_node");
inline const QString HOST_API = QStringLiteral("widget_host_api");
// The port prefix as a panel gives it, and as a grid gives it.
inline const QString PREFIX = QStringLiteral("io_ports_path_prefix");
inline const QString GRID_PREFIX = QStringLiteral("widget_io_ports_path_prefix");
inline const QString FRAME = QStringLiteral("widget_frame");
// The value a dangling control carries.
inline const QString DATA = QStringLiteral("data");
} // namespace widget_meta

// Optional operations of a widget's root object. A host asks for them with
// dynamic_cast; a widget offers any subset.
class WidgetGuis {
  public:
    virtual ~WidgetGuis() = default;
    virtual QObject* get_main_gui() = 0;
    virtual QObject* get_config_gui() = 0;
};

class WidgetConfig {
  public:
    virtual ~WidgetConfig() = default;
    // The configuration text, or a null QVariant when there is nothing to save.
    virtual QVariant create_widget_config_string() = 0;
    // True when the text was accepted; a null text may come.
    virtual bool load_widget_config_string(const QVariant& text) = 0;
};

// A configuration GUI that handles back requests itself (true: handled).
class ConfigGoBack {
  public:
    virtual ~ConfigGoBack() = default;
    virtual bool go_back() = 0;
};

// Objects that take widget-frame input (positions in the widget's own,
// unturned coordinates).
class WidgetFrameInputReceiver {
  public:
    virtual ~WidgetFrameInputReceiver() = default;
    virtual void _widget_frame_input(const platform::InputEvent& event) = 0;
};

// What delivers widget-frame input to the objects that join it (a panel's
// frame, the bridge from a grid widget's canvas input).
class FrameInputSource {
  public:
    virtual ~FrameInputSource() = default;
    // True when the object joined.
    virtual bool enable_widget_frame_input(QObject* obj) = 0;
    virtual bool disable_widget_frame_input(QObject* obj) = 0;
};

// Objects that draw above all widgets, in widget-frame coordinates.
class OverlayDrawer {
  public:
    virtual ~OverlayDrawer() = default;
    virtual void _overlay_draw(QPainter* painter) = 0;
};

// The host API object of a panel or grid, handed to a widget as "widget_host_api".
// Operations a host does not offer do nothing (and say false where they answer).
class WidgetHostApi : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    virtual bool enable_widget_frame_input(QObject*) { return false; }
    virtual bool disable_widget_frame_input(QObject*) { return true; }
    virtual void enable_canvas_input(QObject*) {}
    virtual void disable_canvas_input(QObject*) {}
    virtual void enable_overlay_draw(QObject*) {}
    virtual void disable_overlay_draw(QObject*) {}
    virtual void update_overlay_draw() {}
};

// An object held in metadata (null when absent or gone).
QObject* meta_object(const QObject* obj, const QString& name);
WidgetHostApi* host_api_of(const QObject* obj);
QObject* widget_root_of(const QObject* obj);
// The port prefix under `key`; a null string when the host gave none.
QString widget_ports_prefix(const QObject* obj, const QString& key = widget_meta::PREFIX);
// Sets the metadata on obj and everything below it (canvas contents included).
void set_widget_meta(QObject* widget, const QString& name, const QVariant& value);
QVariant object_value(QObject* obj);

// The control the wm holds for a finger, or null; its carried value in `data`.
QWidget* dangling_control(int index);
bool dangling_data(int index, QVariant* data);
// Hands a control to the wm to follow a finger (freed when there is no wm).
void pick_up_control(QWidget* control, int index);

} // namespace tuvi
