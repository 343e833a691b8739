#include "log_control.h"

#include "tuvi/lib/canvas_style.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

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

// The colours an entry may name, by index (0: the view's text colour).
constexpr std::array<const char*, 8> COLOUR_NAMES{"",      "grey",   "red",  "orange",
                                                  "green", "yellow", "blue", "white"};

quint8 colour_index(const QString& name) {
    const QString n =
        name.toLower() == QLatin1String("gray") ? QStringLiteral("grey") : name.toLower();
    for (std::size_t i = 1; i < COLOUR_NAMES.size(); ++i)
        if (n == QLatin1String(COLOUR_NAMES[i]))
            return quint8(i);
    return 0;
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

LogControl::LogControl(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("log"));
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::ArrowCursor);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: #161d24; margin: 0; }"
                       "QScrollBar::handle:vertical { background: #3a4755; min-height: 40px;"
                       " border-radius: 6px; margin: 2px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
                       " background: none; }")
            .arg(SCROLL_BAR_WIDTH));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { mFollow = value >= verticalScrollBar()->maximum(); });
    mCounter = new QLabel(this);
    mCounter->setObjectName(QStringLiteral("dropped_counter"));
    mCounter->setAttribute(Qt::WA_TransparentForMouseEvents);
    mCounter->setStyleSheet(QStringLiteral("color: #8b98a6; background: transparent;"));
    mCounter->hide();
}

LogControl::~LogControl() = default;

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
    const bool follow = mFollow;
    const LogEntry shown = cut_entry(entry, MAX_ENTRY_CHARS);
    Stored stored;
    QString text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QString t = shown[i].text;
        if (i == shown.size() - 1 && t.endsWith(QLatin1Char('\n')))
            t.chop(1);
        if (t.isEmpty())
            continue;
        const quint8 colour = colour_index(shown[i].colour);
        if (!stored.runs.isEmpty() && stored.runs.back().colour == colour)
            stored.runs.back().length += t.size();
        else
            stored.runs.append({t.size(), colour});
        text += t;
    }
    stored.text = text.toUtf8();
    stored.text.squeeze(); // the conversion leaves room for three bytes a character
    stored.lines = estimate_lines(stored.text);
    mTotalLines += stored.lines;
    mEntries.push_back(std::move(stored));

    QScrollBar* bar = verticalScrollBar();
    int keep = bar->value();
    if (mEntries.size() > std::size_t(MAX_ENTRIES)) {
        const int gone = mEntries.front().lines;
        mTotalLines -= gone;
        mLayouts.erase(mFirstSerial);
        mEntries.pop_front();
        ++mFirstSerial;
        ++mDropped;
        keep = std::max(0, keep - gone); // the text in view stays in view
        update_counter();
    }
    update_range();
    bar->setValue(follow ? bar->maximum() : keep);
    mFollow = follow || bar->value() >= bar->maximum();
    viewport()->update();
}

LogEntry LogControl::entry_at(int i) const {
    LogEntry out;
    if (i < 0 || i >= entry_count())
        return out;
    const Stored& s = mEntries[std::size_t(i)];
    const QString text = QString::fromUtf8(s.text);
    qsizetype at = 0;
    for (const Run& r : s.runs) {
        out.append({text.mid(at, r.length), QString::fromLatin1(COLOUR_NAMES[r.colour])});
        at += r.length;
    }
    return out;
}

QString LogControl::plain_text() const {
    QString out;
    for (const Stored& s : mEntries)
        out += QString::fromUtf8(s.text) + QLatin1Char('\n');
    return out;
}

int LogControl::line_spacing() const {
    return std::max(1, fontMetrics().lineSpacing());
}

int LogControl::text_width() const {
    return std::max(1, viewport()->width() - 2 * MARGIN);
}

int LogControl::estimate_lines(const QByteArray& text) const {
    // Bytes stand in for characters: exact for ASCII, an estimate otherwise.
    const qsizetype per_line =
        std::max<qsizetype>(1, text_width() / std::max(1, fontMetrics().averageCharWidth()));
    qint64 lines = 0;
    const char* p = text.constData();
    const char* end = p + text.size();
    while (true) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        const qsizetype len = (nl ? nl : end) - p;
        lines += std::max<qsizetype>(1, (len + per_line - 1) / per_line);
        if (!nl)
            break;
        p = nl + 1;
    }
    return int(std::min<qint64>(lines, MAX_ENTRY_CHARS + 1));
}

void LogControl::relayout() {
    mLayouts.clear();
    mLaidOutWidth = text_width();
    mTotalLines = 0;
    for (Stored& s : mEntries) {
        s.lines = estimate_lines(s.text);
        s.exact = false;
        mTotalLines += s.lines;
    }
    update_range();
    if (mFollow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogControl::update_range() {
    const int visible = std::max(1, viewport()->height() / line_spacing());
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(visible);
    bar->setRange(0, int(std::clamp<qint64>(mTotalLines - visible, 0, INT_MAX)));
}

QTextLayout* LogControl::layout_of(qsizetype index) {
    Stored& s = mEntries[std::size_t(index)];
    auto& slot = mLayouts[mFirstSerial + index];
    if (!slot) {
        auto layout = std::make_unique<QTextLayout>(
            QString::fromUtf8(s.text).replace(QLatin1Char('\n'), QChar::LineSeparator), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        qsizetype at = 0;
        for (const Run& r : s.runs) {
            if (r.colour != 0) {
                QTextLayout::FormatRange range;
                range.start = int(at);
                range.length = int(r.length);
                range.format.setForeground(colour_of(QString::fromLatin1(COLOUR_NAMES[r.colour])));
                formats.append(range);
            }
            at += r.length;
        }
        layout->setFormats(formats);
        const int spacing = line_spacing();
        int lines = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(text_width());
            line.setPosition(QPointF(0, lines * spacing));
            ++lines;
        }
        layout->endLayout();
        lines = std::max(1, lines);
        if (lines != s.lines) {
            mTotalLines += lines - s.lines;
            s.lines = lines;
        }
        s.exact = true;
        slot = std::move(layout);
    }
    return slot.get();
}

void LogControl::settle() {
    if (mLaidOutWidth != text_width())
        relayout();
    const int visible = viewport()->height() / line_spacing() + 1;
    // Each pass lays out the entries in view; a corrected count can move the
    // view (following the end), so a few passes reach a stable one.
    for (int pass = 0; pass < 4; ++pass) {
        const qint64 total = mTotalLines;
        qint64 line = verticalScrollBar()->value();
        qsizetype i = 0;
        const qsizetype n = qsizetype(mEntries.size());
        while (i < n && line >= mEntries[std::size_t(i)].lines)
            line -= mEntries[std::size_t(i++)].lines;
        for (qint64 shown = -line; i < n && shown < visible; ++i) {
            layout_of(i);
            shown += mEntries[std::size_t(i)].lines;
        }
        if (total == mTotalLines)
            return;
        const bool follow = mFollow;
        update_range();
        if (follow)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
}

void LogControl::paintEvent(QPaintEvent* event) {
    settle();
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Text));
    const int spacing = line_spacing();
    const QRect area = event->rect();
    qint64 line = verticalScrollBar()->value();
    qsizetype i = 0;
    const qsizetype n = qsizetype(mEntries.size());
    while (i < n && line >= mEntries[std::size_t(i)].lines)
        line -= mEntries[std::size_t(i++)].lines;
    std::unordered_map<qint64, std::unique_ptr<QTextLayout>> drawn;
    for (qint64 y = MARGIN - line * spacing; i < n && y < viewport()->height(); ++i) {
        QTextLayout* layout = layout_of(i);
        layout->draw(&p, QPointF(MARGIN, double(y)), {}, area);
        y += qint64(mEntries[std::size_t(i)].lines) * spacing;
        auto it = mLayouts.find(mFirstSerial + i);
        drawn.emplace(it->first, std::move(it->second));
    }
    mLayouts = std::move(drawn); // only the entries in view stay laid out
}

void LogControl::scrollContentsBy(int, int) {
    viewport()->update();
}

void LogControl::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        mLaidOutWidth = -1;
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
    QAbstractScrollArea::resizeEvent(event);
    update_range();
    if (mFollow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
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
