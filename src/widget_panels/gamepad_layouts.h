#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace widget_panels {

// One widget of a gamepad layout: the gamepad widget type ("stick", "dpad",
// "button", "buttons2", "trigger"), where it lies in the layout's size, an
// optional configuration text for it, and which of its output ports (relative
// to the widget) drive which controller port (the first of the names the
// controller has, see choose_inputs).
struct LayoutWidget {
    QString type;
    QRect rect;
    QVariantMap config;
    QList<std::pair<QString, QStringList>> connect;
};

struct GamepadLayout {
    QString name;
    QString path;
    QSize size;
    QList<LayoutWidget> widgets;
};

struct LayoutResult {
    std::optional<GamepadLayout> layout;
    QString error; // the path and the reason, when refused
};

// The factory product name of a layout widget type, or a null string.
QString layout_factory_name(const QString& type);

// Reads a layout file's text; `path` is named in the error.
LayoutResult parse_layout(const QByteArray& text, const QString& path);

// The layouts shipped in the resource tree (widget_panels/gamepad_layouts) and
// the user's (etc/gamepad_layouts in the user data directory), sorted by name;
// a user layout of the same name replaces a shipped one. Refused files are
// listed in `errors`.
QList<GamepadLayout> load_gamepad_layouts(QStringList* errors);
inline const QString USER_LAYOUTS_DIR = QStringLiteral("etc/gamepad_layouts");

// For each connection of the layout, in order: the output port (relative to
// its widget, by widget index) and the controller port it goes to. The first
// name `available` holds that no earlier connection took wins; without one the
// first name not taken yet (connected when the port appears).
struct ChosenInput {
    int widget = 0;
    QString output;
    QString input;
};
QList<ChosenInput> choose_inputs(const GamepadLayout& layout, const QStringList& available);

} // namespace widget_panels
