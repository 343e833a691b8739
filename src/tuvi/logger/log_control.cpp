#include "log_control.h"

#include "tuvi/lib/canvas_style.h"

#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <cmath>

namespace tuvi {

namespace {
const QHash<QString, QColor>& colours() {
    static const QHash<QString, QColor> c{
        {QStringLiteral("grey"), canvas_style::LOG_GREY},
        {QStringLiteral("gray"), canvas_style::LOG_GREY},
        {QStringLiteral("red"), canvas_style::LOG_RED},
        {QStringLiteral("orange"), canvas_style::LOG_ORANGE},
        {QStringLiteral("green"), canvas_style::LOG_GREEN},
        {QStringLiteral("yellow"), canvas_style::LOG_YELLOW},
        {QStringLiteral("blue"), canvas_style::LOG_BLUE},
        {QStringLiteral("white"), QColor(0xff, 0xff, 0xff)},
    };
    return c;
}

// Cuts the entry to MAX_ENTRY_CHARS characters and notes how many were left out.
LogEntry cut_entry(const LogEntry& entry, qsizetype max_chars) {
    qsizetype total = 0;
    for (const LogSpan& s : entry)
        total += s.text.size();
    if (total <= max_chars)
        return entry;
    const bool line_end = !entry.isEmpty() && entry.last().text.endsWith(QLatin1Char('\n'));
    LogEntry out;
    qsizetype left = max_chars;
    for (const LogSpan& s : entry) {
        if (left <= 0)
            break;
        out.append({s.text.left(left), s.colour});
        left -= s.text.size();
    }
    out.append({QStringLiteral("\u2026 (") + QString::number(total - max_chars) +
                    QStringLiteral(" more characters)") +
                    (line_end ? QStringLiteral("\n") : QString()),
                QString()});
    return out;
}
} // namespace

LogControl::LogControl(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("log"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::ClickFocus);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // One block per entry and an empty block after the last one.
    setMaximumBlockCount(MAX_ENTRIES + 1);
    viewport()->setCursor(Qt::ArrowCursor);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: #161d24; margin: 0; }"
                       "QScrollBar::handle:vertical { background: #3a4755; min-height: 40px;"
                       " border-radius: 6px; margin: 2px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
                       " background: none; }")
            .arg(SCROLL_BAR_WIDTH));
    mCounter = new QLabel(this);
    mCounter->setObjectName(QStringLiteral("dropped_counter"));
    mCounter->setAttribute(Qt::WA_TransparentForMouseEvents);
    mCounter->setStyleSheet(QStringLiteral("color: #8b98a6; background: transparent;"));
    mCounter->hide();
}

QColor LogControl::colour_of(const QString& name) {
    return colours().value(name.toLower());
}

LogEntry LogControl::parse_markup(const QString& text) {
    static const QRegularExpression tag(QStringLiteral("\\[color=([A-Za-z]+)\\]|\\[/color\\]"));
    LogEntry out;
    QStringList open;
    qsizetype at = 0;
    auto plain = [&](QStringView s) {
        if (s.isEmpty())
            return;
        const QString colour = open.isEmpty() ? QString() : open.last();
        if (!out.isEmpty() && out.last().colour == colour)
            out.last().text += s;
        else
            out.append({s.toString(), colour});
    };
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        plain(QStringView(text).mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        if (m.capturedLength(1) > 0) {
            if (colour_of(m.captured(1)).isValid())
                open.append(m.captured(1).toLower());
            else
                plain(m.capturedView());
        } else if (!open.isEmpty()) {
            open.removeLast();
        } else {
            plain(m.capturedView());
        }
    }
    plain(QStringView(text).mid(at));
    return out;
}

void LogControl::add_entry(const QString& text) {
    add_entry(parse_markup(text));
}

void LogControl::add_entry(const LogEntry& entry) {
    QScrollBar* bar = verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    const LogEntry shown = cut_entry(entry, MAX_ENTRY_CHARS);

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QString t = shown[i].text;
        if (i == shown.size() - 1 && t.endsWith(QLatin1Char('\n')))
            t.chop(1);
        // Line breaks inside an entry keep it one block.
        t.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextCharFormat format;
        if (const QColor c = colour_of(shown[i].colour); c.isValid())
            format.setForeground(c);
        cursor.insertText(t, format);
    }
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.endEditBlock();

    ++mEntries;
    if (mEntries > MAX_ENTRIES) {
        mDropped += mEntries - MAX_ENTRIES;
        mEntries = MAX_ENTRIES;
        update_counter();
    }
    if (follow)
        bar->setValue(bar->maximum());
}

QString LogControl::dropped_text() const {
    if (mDropped <= 0)
        return {};
    return QString::number(mDropped) + (mDropped == 1 ? QStringLiteral(" older entry dropped")
                                                      : QStringLiteral(" older entries dropped"));
}

void LogControl::update_counter() {
    const bool was_shown = !mCounter->isHidden();
    mCounter->setText(dropped_text());
    if (!was_shown) {
        const int h = mCounter->sizeHint().height() + 4;
        setViewportMargins(0, h, 0, 0);
        mCounter->show();
    }
    mCounter->setGeometry(frameWidth() + 4, frameWidth(), width() - 2 * frameWidth() - 8,
                          viewportMargins().top());
}

void LogControl::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    if (!mCounter->isHidden())
        mCounter->setGeometry(frameWidth() + 4, frameWidth(), width() - 2 * frameWidth() - 8,
                              viewportMargins().top());
}

void LogControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    mDragging = true;
    mDragLast = event->position();
    mDragRest = 0.0;
    event->accept();
}

void LogControl::mouseMoveEvent(QMouseEvent* event) {
    if (!mDragging || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    // The scroll bar counts lines; the drag moves the text with the finger.
    const double line = std::max(1, fontMetrics().lineSpacing());
    mDragRest += event->position().y() - mDragLast.y();
    mDragLast = event->position();
    const int lines = int(std::trunc(mDragRest / line));
    if (lines != 0) {
        mDragRest -= lines * line;
        verticalScrollBar()->setValue(verticalScrollBar()->value() - lines);
    }
    event->accept();
}

void LogControl::mouseReleaseEvent(QMouseEvent* event) {
    mDragging = false;
    event->accept();
}

void LogControl::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

} // namespace tuvi
