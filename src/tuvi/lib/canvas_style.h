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
// Smallest height of buttons, fields and other touch targets, in pixels.
constexpr int MIN_CONTROL_HEIGHT = 40;

// The style sheet rules of the theme.
QString style_sheet();

// Gives `content` and its children the theme. Rules of the content's own style
// sheet come after the theme's, so a module's own look still wins.
void apply(QWidget* content);

} // namespace tuvi::canvas_style
