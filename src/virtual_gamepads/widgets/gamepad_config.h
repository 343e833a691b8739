#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

namespace virtual_gamepads {

// The configuration dictionary of one gamepad widget, shared by its root, its
// main GUI and its configuration pages (they change it in place).
using SharedConfig = std::shared_ptr<QVariantMap>;

namespace config_keys {
inline const QString BASIC = QStringLiteral("basic_config");
inline const QString NUM_PADS = QStringLiteral("num_pads");
inline const QString PADS = QStringLiteral("pad_configs");
inline const QString MODE = QStringLiteral("mode");
inline const QString STICK = QStringLiteral("stick_config");
inline const QString DPAD = QStringLiteral("dpad_config");
inline const QString BUTTON = QStringLiteral("button_config");
inline const QString RADIUS = QStringLiteral("radius");
inline const QString THRESHOLD = QStringLiteral("threshold");
inline const QString X_ACTION = QStringLiteral("x_action");
inline const QString Y_ACTION = QStringLiteral("y_action");
inline const QString BUTTON_NUM = QStringLiteral("button_num");
} // namespace config_keys

enum WidgetType {
    TYPE_STICK = 0,
    TYPE_DPAD = 1,
    TYPE_SINGLE_BUTTON = 2,
    TYPE_DUAL_BUTTON = 3,
    TYPE_TRIGGER = 4,
    NUM_TYPES = 5
};

// Slider ranges of the configuration GUI.
constexpr int MIN_RADIUS = 8;
constexpr int MAX_RADIUS = 200;
constexpr int MAX_THRESHOLD_PERCENT = 90;
constexpr int MIN_BUTTON = 1;
constexpr int MAX_BUTTON = 128;

// The starting configuration of a widget type (TYPE_STICK for an unknown one).
QVariantMap get_default_config(int type);
// `parsed` with every key it lacks (or holds with a value of the wrong kind)
// taken from `defaults`; "pad_configs" always ends with exactly two entries.
QVariantMap complete_config(const QVariantMap& parsed, const QVariantMap& defaults);
// 1 or 2 ("num_pads" compared by its numeric value).
int num_pads(const QVariantMap& config);
// The pad configuration `index` (0 or 1), or an empty map.
QVariantMap pad_config(const QVariantMap& config, int index);
void set_pad_config(QVariantMap& config, int index, const QVariantMap& pad);

} // namespace virtual_gamepads

namespace virtual_gamepads {
// Writes `key` of the pad's sub-object `sub` (the pad configuration itself when
// `sub` is empty).
void set_pad_value(QVariantMap& config, int pad, const QString& sub, const QString& key,
                   const QVariant& value);
} // namespace virtual_gamepads
