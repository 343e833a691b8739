#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QPointF>
#include <QString>

class QLabel;

namespace tuvi {

// A piece of an entry shown in one colour ("grey", "red", ...; empty: the view's
// text colour). Its text is shown literally.
struct LogSpan {
    QString text;
    QString colour;
};
using LogEntry = QList<LogSpan>;

// A read-only log that follows its end while it is scrolled to the end. Each
// entry is one text block, so adding one costs the same however long the log
// is and only the visible blocks are laid out; the last MAX_ENTRIES entries are
// kept and a counter above them tells how many older ones were dropped. A drag
// scrolls (there is no text selection), as does the wheel.
class LogControl : public QPlainTextEdit {
    Q_OBJECT
  public:
    static constexpr int MAX_ENTRIES = 5000;
    // Longer entries are shown cut, with the number of characters left out: a
    // single huge line would stall the view's layout.
    static constexpr qsizetype MAX_ENTRY_CHARS = 8192;
    static constexpr int SCROLL_BAR_WIDTH = 24;

    explicit LogControl(QWidget* parent = nullptr);

    // Appends an entry; a line feed at its end is implied (one is dropped).
    void add_entry(const LogEntry& entry);
    // Appends text with the markup "[color=NAME]...[/color]" (known colour names
    // only; any other bracketed text is shown as it is).
    void add_entry(const QString& text);

    int entry_count() const { return mEntries; }
    qint64 dropped_count() const { return mDropped; }
    // The counter's text, empty while nothing was dropped.
    QString dropped_text() const;

    // Markup as spans (what add_entry(QString) shows).
    static LogEntry parse_markup(const QString& text);
    // The colour a name stands for, invalid for unknown names.
    static QColor colour_of(const QString& name);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void update_counter();

    int mEntries = 0;
    qint64 mDropped = 0;
    QLabel* mCounter = nullptr;
    bool mDragging = false;
    QPointF mDragLast;
    double mDragRest = 0.0; // pixels dragged not yet scrolled (less than a line)
};

} // namespace tuvi
