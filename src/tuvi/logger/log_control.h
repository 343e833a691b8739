#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QVarLengthArray>
#include <deque>
#include <memory>
#include <unordered_map>

class QLabel;
class QTextLayout;

namespace tuvi {

// A piece of an entry shown in one colour ("grey", "red", ...; empty: the view's
// text colour). Its text is shown literally.
struct LogSpan {
    QString text;
    QString colour;
};
using LogEntry = QList<LogSpan>;

// A read-only log that follows its end while it is scrolled to the end. Each
// entry is stored once, as UTF-8 with its colour runs; only the entries in view
// are laid out (the others count with an estimate of their lines until they are
// shown), so adding one costs the same however long the log and its entries
// are. The last MAX_ENTRIES entries are kept and a counter above them tells how
// many older ones were dropped. The scroll bar counts lines; a drag scrolls
// (there is no text selection), as does the wheel.
class LogControl : public QAbstractScrollArea {
    Q_OBJECT
  public:
    static constexpr int MAX_ENTRIES = 5000;
    // Longer entries are shown cut, with the number of characters left out: a
    // single huge line would stall the view's layout.
    static constexpr qsizetype MAX_ENTRY_CHARS = 8192;
    static constexpr int SCROLL_BAR_WIDTH = 24;
    static constexpr int MARGIN = 4; // around the text, in pixels

    explicit LogControl(QWidget* parent = nullptr);
    ~LogControl() override;

    // Appends an entry; a line feed at its end is implied (one is dropped).
    void add_entry(const LogEntry& entry);
    // Appends text with the markup "[color=NAME]...[/color]" (known colour names
    // only; any other bracketed text is shown as it is).
    void add_entry(const QString& text);

    int entry_count() const { return int(mEntries.size()); }
    qint64 dropped_count() const { return mDropped; }
    // The counter's text, empty while nothing was dropped.
    QString dropped_text() const;

    // Kept entry I (0 is the oldest) as shown: its spans, line breaks inside it
    // as line feeds, no line feed at its end.
    LogEntry entry_at(int i) const;
    // Every kept entry's text, each ended by a line feed.
    QString plain_text() const;
    // Entries laid out now (those painted last).
    int laid_out_count() const { return int(mLayouts.size()); }

    // Markup as spans (what add_entry(QString) shows).
    static LogEntry parse_markup(const QString& text);
    // The colour a name stands for, invalid for unknown names.
    static QColor colour_of(const QString& name);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Run {
        qsizetype length; // in UTF-16 units
        quint8 colour;    // index into the colour table, 0: the text colour
    };
    struct Stored {
        QByteArray text; // UTF-8, line breaks inside as '\n'
        QVarLengthArray<Run, 2> runs;
        int lines = 1;      // shown lines: exact once laid out, else an estimate
        bool exact = false; // lines counted by a layout at the current width
    };

    void update_counter();
    int line_spacing() const;
    int text_width() const;
    int estimate_lines(const QByteArray& text) const;
    // Drops every layout and estimate (the width or the font changed).
    void relayout();
    void update_range();
    QTextLayout* layout_of(qsizetype index);
    // Lays out the entries in view, correcting their line counts (and the end
    // followed) until the view is stable.
    void settle();

    std::deque<Stored> mEntries;
    qint64 mFirstSerial = 0; // serial of mEntries.front()
    qint64 mTotalLines = 0;
    std::unordered_map<qint64, std::unique_ptr<QTextLayout>> mLayouts; // by serial
    int mLaidOutWidth = -1;
    bool mFollow = true;
    qint64 mDropped = 0;
    QLabel* mCounter = nullptr;
    bool mDragging = false;
    QPointF mDragLast;
    double mDragRest = 0.0; // pixels dragged not yet scrolled (less than a line)
};

} // namespace tuvi
