#include "resource_refs.h"

#include <QStringList>

namespace quib_host {

bool is_rewritten_text(const QString& file_name) {
    const qsizetype dot = file_name.lastIndexOf(u'.');
    const qsizetype slash = file_name.lastIndexOf(u'/');
    if (dot < 0 || dot < slash)
        return false;
    static const QStringList kinds = {QStringLiteral("ui"),   QStringLiteral("js"),
                                      QStringLiteral("json"), QStringLiteral("xml"),
                                      QStringLiteral("txt"),  QStringLiteral("qss")};
    return kinds.contains(file_name.mid(dot + 1).toLower());
}

namespace {
bool opens_reference(char c) {
    return c == '>' || c == '"' || c == '\'' || c == '`' || c == '(';
}
} // namespace

QByteArray rewrite_resource_refs(const QByteArray& text, const QByteArray& dir_prefix) {
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && !opens_reference(text[i - 1]))
            continue;
        const QByteArrayView rest = QByteArrayView(text).sliced(i);
        qsizetype prefix = 0;
        if (rest.startsWith(":/"))
            prefix = 2;
        else if (rest.startsWith("qrc:/"))
            prefix = 5;
        else
            continue;
        out.append(text.constData() + copied, i - copied);
        out.append(dir_prefix);
        copied = i + prefix;
        i = copied - 1;
    }
    out.append(text.constData() + copied, n - copied);
    return out;
}

} // namespace quib_host
