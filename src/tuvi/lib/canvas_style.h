#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace tuvi::canvas_style {

// The dark theme every canvas content gets (matching the desktop and task bar).
inline const QColor BACKGROUND{0x1b, 0x23, 0x2c};
inline const QColor TEXT{0xe6, 0xed, 0xf3};
inline const QColor MUTED_TEXT{0x8b, 0x98, 0xa5};
inline const QColor CONTROL{0x2b, 0x38, 0x46};
inline const QColor FIELD{0x11, 0x17, 0x1d};
inline const QColor BORDER{0x3d, 0x4d, 0x5e};
inline const QColor ACCENT{0x3d, 0xa5, 0xff};
// Smallest height of buttons, fields and other touch targets, in pixels (48: a finger).
constexpr int MIN_CONTROL_HEIGHT = 48;
// Smallest width of a touch target.
constexpr int MIN_TOUCH_WIDTH = 48;

// The shell around the canvases: task bar, desktop, log view.
inline const QColor BAR{0x14, 0x1a, 0x21};
inline const QColor BAR_LINE{0x2a, 0x35, 0x42};
inline const QColor BAR_PRESSED{0x26, 0x31, 0x3d};
inline const QColor ACTIVE_ITEM{0x24, 0x31, 0x3f};
inline const QColor TITLE_BACKDROP{10, 14, 18, 200};
inline const QColor DESKTOP_MARK{0x3a, 0x47, 0x55};
inline const QColor LOG_TEXT{0xdf, 0xe6, 0xee};
inline const QColor LOG_SELECTION{0x2f, 0x4a, 0x66};
// The colours log markup names ("grey" debug, "red" error, "orange" notice...).
inline const QColor LOG_GREY{0x8b, 0x98, 0xa6};
inline const QColor LOG_RED{0xff, 0x6b, 0x6b};
inline const QColor LOG_ORANGE{0xff, 0xae, 0x42};
inline const QColor LOG_GREEN{0x6b, 0xd4, 0x7a};
inline const QColor LOG_YELLOW{0xf2, 0xd4, 0x5c};
inline const QColor LOG_BLUE{0x5c, 0xae, 0xf2};
// Why an action was refused, under the field concerned.
inline const QColor ERROR_TEXT = LOG_RED;
// A canvas area that a window shows outside its canvas.
inline const QColor WINDOW_BACKDROP{0x10, 0x15, 0x1b};
// Sizes of the task bar, in pixels.
constexpr int TASKBAR_HEIGHT = 64;
constexpr int TASKBAR_ITEM_WIDTH = 64;
constexpr int TASKBAR_ITEM_HEIGHT = 56;
constexpr int TASKBAR_ICON_SIZE = 36;
constexpr int TASKBAR_TITLE_HEIGHT = 18;
constexpr int OPS_BUTTON_WIDTH = 56;

// A colour as a style sheet value ("#rrggbb", or "rgba(...)" when not opaque).
QString css(const QColor& c);

// The style sheet rules of the theme.
QString style_sheet();

// Gives `content` and its children the theme. Rules of the content's own style
// sheet come after the theme's, so a module's own look still wins.
void apply(QWidget* content);

} // namespace tuvi::canvas_style
