#include "interface_widget.h"

#include "column_layout.h"
#include "tuvi/lib/canvas_style.h"
#include "tuvi/tuvi.h"

#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace remote_connector {

namespace theme = tuvi::canvas_style;

EntryButton::EntryButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("button"));
    setFocusPolicy(Qt::NoFocus);
}

void EntryButton::set_icon_image(const QImage& icon) {
    mIcon = icon;
    update();
}

void EntryButton::set_shown_pressed(bool on) {
    if (mShownPressed == on)
        return;
    mShownPressed = on;
    update();
}

QSize EntryButton::sizeHint() const {
    return {ENTRY_WIDTH, HEIGHT};
}

void EntryButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(mShownPressed ? theme::ACCENT : theme::BORDER);
    p.setBrush(mShownPressed || isDown() ? theme::ACTIVE_ITEM : theme::CONTROL);
    p.drawRoundedRect(frame, 4, 4);
    if (!mIcon.isNull())
        p.drawImage(QRect((width() - ICON_SIZE) / 2, 4, ICON_SIZE, ICON_SIZE), mIcon);

    // Up to three wrapped lines; the last one elided.
    const QRect area(2, ICON_SIZE + 8, width() - 4, height() - ICON_SIZE - 10);
    // Small print of its own: the canvas theme's font is too large for a tile.
    QFont small = font();
    small.setPixelSize(LABEL_PIXEL_SIZE);
    p.setFont(small);
    const QFontMetrics fm(small);
    const int max_lines = std::max(1, area.height() / fm.lineSpacing());
    QTextLayout layout(text(), small);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (int i = 0; i < max_lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        lines << text().mid(line.textStart(), i == max_lines - 1 ? -1 : line.textLength());
    }
    layout.endLayout();
    p.setPen(theme::TEXT);
    int y = area.top();
    for (qsizetype i = 0; i < lines.size(); ++i, y += fm.lineSpacing()) {
        const QString line = fm.elidedText(lines[i].trimmed(), Qt::ElideRight, area.width());
        p.drawText(QRect(area.left(), y, area.width(), fm.lineSpacing()), Qt::AlignHCenter, line);
    }
}

InterfaceWidget::InterfaceWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("interface_widget"));
    mButton = new EntryButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mButton);
    setFixedSize(ENTRY_WIDTH, EntryButton::HEIGHT);
    connect(mButton, &QAbstractButton::clicked, this, &InterfaceWidget::selected);
}

void InterfaceWidget::set_icon(const QImage& icon) {
    mButton->set_icon_image(icon);
}

void InterfaceWidget::set_text(const QString& text) {
    mButton->setText(text);
}

QString InterfaceWidget::text() const {
    return mButton->text();
}

void InterfaceWidget::set_pressed(bool on) {
    mButton->set_shown_pressed(on);
}

bool InterfaceWidget::pressed() const {
    return mButton->shown_pressed();
}

bool InterfaceWidget::activate() {
    return open_through_core(this, mUrl);
}

bool open_through_core(QObject* source, const QString& url) {
    tuvi::Tuvi* core = tuvi::core();
    if (!core || url.isEmpty())
        return false;
    if (core->open(url))
        return true;
    tuvi::log_error(source, QStringLiteral("No URL handler registered for ") + url);
    return false;
}

} // namespace remote_connector
