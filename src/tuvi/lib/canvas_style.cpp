#include "canvas_style.h"

#include <QPalette>
#include <QWidget>

namespace tuvi::canvas_style {

namespace {
const char* const THEME_MARK = "/* canvas theme */";
} // namespace

QString css(const QColor& c) {
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

QString style_sheet() {
    // Heights are of the contents: padding and border come on top.
    const QString h = QString::number(MIN_CONTROL_HEIGHT - 2 * 4 - 2 * 1) + QStringLiteral("px");
    return QLatin1String(THEME_MARK) +
           QStringLiteral(
               "QWidget { background: %1; color: %2; font-size: 16px; }"
               "QLabel { background: transparent; }"
               "QPushButton, QToolButton { background: %3; border: 1px solid %4; border-radius: "
               "6px;"
               " min-height: %8; padding: 4px 14px; }"
               "QPushButton:pressed, QToolButton:pressed, QPushButton:checked { background: %5; "
               "color: %6; }"
               "QPushButton:disabled { color: %7; }"
               "QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox { background: %6; border: 1px solid "
               "%4;"
               " border-radius: 4px; min-height: %8; padding: 4px 8px; selection-background-color: "
               "%5; }"
               "QLineEdit:focus, QSpinBox:focus, QComboBox:focus { border: 1px solid %5; }"
               "QPlainTextEdit, QTextEdit, QTextBrowser, QListView, QTreeView { background: %6;"
               " border: 1px solid %4; border-radius: 4px; selection-background-color: %5; }"
               "QCheckBox, QRadioButton { min-height: %8; background: transparent; }"
               "QCheckBox::indicator, QRadioButton::indicator { width: 24px; height: 24px; }"
               "QTabBar::tab { min-height: %8; min-width: 48px; padding: 4px 16px; }"
               "QSlider { min-height: %9px; background: transparent; }"
               "QSlider::groove:horizontal { height: 6px; background: %4; border-radius: 3px; }"
               "QSlider::handle:horizontal { width: 28px; margin: -11px 0; background: %5; "
               "border-radius: 14px; }"
               "QSlider::sub-page:horizontal { background: %5; border-radius: 3px; }")
               .arg(css(BACKGROUND), css(TEXT), css(CONTROL), css(BORDER), css(ACCENT), css(FIELD),
                    css(MUTED_TEXT), h, QString::number(MIN_CONTROL_HEIGHT));
}

void apply(QWidget* content) {
    if (!content)
        return;
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, BACKGROUND);
    pal.setColor(QPalette::WindowText, TEXT);
    pal.setColor(QPalette::Base, FIELD);
    pal.setColor(QPalette::AlternateBase, CONTROL);
    pal.setColor(QPalette::Text, TEXT);
    pal.setColor(QPalette::Button, CONTROL);
    pal.setColor(QPalette::ButtonText, TEXT);
    pal.setColor(QPalette::Highlight, ACCENT);
    pal.setColor(QPalette::HighlightedText, FIELD);
    pal.setColor(QPalette::PlaceholderText, MUTED_TEXT);
    pal.setColor(QPalette::Link, ACCENT);
    content->setPalette(pal);
    // A QWidget subclass paints its style sheet background only when asked to.
    content->setAttribute(Qt::WA_StyledBackground);
    QString own = content->styleSheet();
    if (own.startsWith(QLatin1String(THEME_MARK)))
        return;
    // A changed sheet reaches the children only when they are polished (else
    // they keep rules cached from the old sheet).
    content->ensurePolished();
    content->setStyleSheet(style_sheet() + own);
}

} // namespace tuvi::canvas_style
