#pragma once

#include <QTextBrowser>

namespace tuvi {

// A read-only rich-text view that follows its end. Entries use the markup
// "[color=NAME]...[/color]" (grey, red, orange, ...); everything else is shown
// as plain text.
class LogControl : public QTextBrowser {
    Q_OBJECT
public:
    // Longer entries are shown cut, with the number of characters left out: a
    // single huge line would stall the view's layout.
    static constexpr qsizetype MAX_ENTRY_CHARS = 8192;

    explicit LogControl(QWidget* parent = nullptr);
    void add_entry(const QString& text);

    // The HTML an entry is shown as (text escaped, known colour tags applied).
    static QString to_html(const QString& text);
};

} // namespace tuvi
