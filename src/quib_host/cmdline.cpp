#include "cmdline.h"

namespace quib_host {

namespace {
bool is_ws(QChar c) {
    return c == u' ' || c == u'\t';
}

qsizetype skip_ws(const QString& s, qsizetype i) {
    while (i < s.size() && is_ws(s[i]))
        ++i;
    return i;
}

qsizetype skip_word(const QString& s, qsizetype i) {
    while (i < s.size() && !is_ws(s[i]))
        ++i;
    return i;
}

// The quoted string opening at s[open] (a "'"): its value and the index just
// past the closing quote, or nullopt when it is never closed.
std::optional<std::pair<QString, qsizetype>> quoted(const QString& s, qsizetype open) {
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        if (s[i] == u'\'' && s[i - 1] != u'\\') {
            QString value = s.mid(open + 1, i - open - 1);
            value.replace(QStringLiteral("\\'"), QStringLiteral("'"));
            return std::pair{value, i + 1};
        }
    }
    return std::nullopt;
}
} // namespace

QVariantMap Cmdline::to_variant() const {
    QVariantMap attrs;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        attrs.insert(it.key(), it.value());
    return {{QStringLiteral("raw"), raw},
            {QStringLiteral("command"), command},
            {QStringLiteral("attributes"), attrs},
            {QStringLiteral("arguments"), arguments},
            {QStringLiteral("arguments_raw"), arguments_raw}};
}

std::optional<Cmdline> parse_cmdline(const QString& text) {
    Cmdline out;
    out.raw = text;
    qsizetype i = skip_ws(text, 0);
    const qsizetype command_end = skip_word(text, i);
    out.command = text.mid(i, command_end - i);
    if (out.command.isEmpty())
        return std::nullopt;
    i = skip_ws(text, command_end);

    const auto at = [&](qsizetype k, QStringView what) {
        return QStringView(text).sliced(k).startsWith(what);
    };
    while (at(i, u"--")) {
        if (at(i, u"-- ")) {
            i = skip_ws(text, i + 2);
            break;
        }
        const qsizetype name_begin = skip_ws(text, i + 2);
        const qsizetype word_end = skip_word(text, name_begin);
        const qsizetype eq = text.indexOf(u'=', name_begin);
        if (eq < 0 || eq >= word_end) {
            out.attributes.insert(text.mid(name_begin, word_end - name_begin), QString());
            i = skip_ws(text, word_end);
            continue;
        }
        const QString name = text.mid(name_begin, eq - name_begin);
        const qsizetype value_begin = eq + 1;
        if (at(value_begin, u"'")) {
            const auto q = quoted(text, value_begin);
            if (!q)
                return std::nullopt;
            out.attributes.insert(name, q->first);
            i = skip_ws(text, q->second);
        } else {
            out.attributes.insert(name, text.mid(value_begin, word_end - value_begin));
            i = skip_ws(text, word_end);
        }
    }

    out.arguments_raw = text.mid(i);
    for (i = skip_ws(text, i); i < text.size(); i = skip_ws(text, i)) {
        if (text[i] == u'\'') {
            const auto q = quoted(text, i);
            if (!q)
                return std::nullopt;
            out.arguments << q->first;
            i = q->second;
        } else {
            const qsizetype end = skip_word(text, i);
            out.arguments << text.mid(i, end - i);
            i = end;
        }
    }
    return out;
}

} // namespace quib_host
