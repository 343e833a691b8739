#include "log_control.h"

#include <QHash>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>

namespace tuvi {

namespace {
const QHash<QString, QString>& colours() {
    static const QHash<QString, QString> c{
        {QStringLiteral("grey"), QStringLiteral("#8b98a6")},
        {QStringLiteral("gray"), QStringLiteral("#8b98a6")},
        {QStringLiteral("red"), QStringLiteral("#ff6b6b")},
        {QStringLiteral("orange"), QStringLiteral("#ffae42")},
        {QStringLiteral("green"), QStringLiteral("#6bd47a")},
        {QStringLiteral("yellow"), QStringLiteral("#f2d45c")},
        {QStringLiteral("blue"), QStringLiteral("#5caef2")},
        {QStringLiteral("white"), QStringLiteral("#ffffff")},
    };
    return c;
}
} // namespace

LogControl::LogControl(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("log"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setFocusPolicy(Qt::ClickFocus);
}

QString LogControl::to_html(const QString& text) {
    static const QRegularExpression tag(QStringLiteral("\\[color=([A-Za-z]+)\\]|\\[/color\\]"));
    QString out;
    int open = 0;
    qsizetype at = 0;
    // HTML folds runs of spaces: every space after a space (or at a line start) is
    // a non-breaking one, so the text keeps its spacing and still wraps.
    auto plain = [&out](QStringView s) {
        for (QChar ch : s.toString().toHtmlEscaped()) {
            const bool after_space = out.isEmpty() || out.endsWith(QLatin1Char(' ')) ||
                                     out.endsWith(QLatin1String("&nbsp;")) ||
                                     out.endsWith(QLatin1String("<br>"));
            if (ch == QLatin1Char(' ') && after_space)
                out += QStringLiteral("&nbsp;");
            else if (ch == QLatin1Char('\n'))
                out += QStringLiteral("<br>");
            else
                out += ch;
        }
    };
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        plain(QStringView(text).mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        if (m.capturedLength(1) > 0) {
            const QString colour = colours().value(m.captured(1).toLower());
            if (colour.isEmpty()) {
                plain(m.capturedView());
                continue;
            }
            out += QStringLiteral("<span style=\"color:") + colour + QStringLiteral("\">");
            ++open;
        } else if (open > 0) {
            out += QStringLiteral("</span>");
            --open;
        } else {
            plain(m.capturedView());
        }
    }
    plain(QStringView(text).mid(at));
    while (open-- > 0)
        out += QStringLiteral("</span>");
    return out;
}

void LogControl::add_entry(const QString& text) {
    QString shown = text;
    if (shown.size() > MAX_ENTRY_CHARS) {
        const bool line_end = shown.endsWith(QLatin1Char('\n'));
        const qsizetype left_out = shown.size() - MAX_ENTRY_CHARS;
        shown.truncate(MAX_ENTRY_CHARS);
        shown += QStringLiteral("\u2026 (") + QString::number(left_out) +
                 QStringLiteral(" more characters)") + (line_end ? QStringLiteral("\n") : QString());
    }
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertHtml(to_html(shown));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace tuvi
