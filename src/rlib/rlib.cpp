#include "rlib.h"

#include "platform/meta.h"
#include "platform/scene_registry.h"

#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QRegularExpression>
#include <QWidget>
#include <cstdio>

namespace rlib {

QObject* instance_scene(const QString& path) {
    bool loaded = false;
    QObject* obj = platform::SceneRegistry::instance(path, &loaded);
    if (!loaded) {
        std::printf("instance_scene() Error loading %s\n", qPrintable(path));
        std::fflush(stdout);
        return nullptr;
    }
    if (!obj) {
        std::printf("instance_scene() Error instancing %s\n", qPrintable(path));
        std::fflush(stdout);
        return nullptr;
    }
    return obj;
}

QString to_text(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QStringLiteral("null");
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 14);
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return join_array(value.toList(), QStringLiteral(", "));
    default:
        break;
    }
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

QString join_array(const QVariantList& list, const QString& separator) {
    QString out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            out += separator;
        out += to_text(list[i]);
    }
    return out;
}

namespace {
QString xml_escape(QString s) {
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}
} // namespace

QString join_array_tree(const QVariantList& list, const QStringList& separators, bool escape,
                        int depth) {
    const QString sep = separators.isEmpty()
                            ? QString()
                            : separators[std::min<qsizetype>(depth, separators.size() - 1)];
    QString out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariant& e = list[i];
        if (e.typeId() == QMetaType::QVariantList) {
            out += join_array_tree(e.toList(), separators, escape, depth + 1);
        } else if (e.typeId() == QMetaType::QString) {
            out += escape ? xml_escape(e.toString()) : e.toString();
        } else {
            continue;
        }
        if (i != list.size() - 1)
            out += sep;
    }
    return out;
}

bool ws(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

namespace {
qsizetype skip_ws(const QString& s, qsizetype i) {
    while (i < s.size() && ws(s[i]))
        ++i;
    return i;
}
qsizetype skip_word(const QString& s, qsizetype i) {
    while (i < s.size() && !ws(s[i]))
        ++i;
    return i;
}
} // namespace

QString hd(const QString& text) {
    if (text.isEmpty())
        return QString(QLatin1String(""));
    const qsizetype start = skip_ws(text, 0);
    return text.mid(start, skip_word(text, start) - start);
}

QString tl(const QString& text) {
    if (text.isEmpty())
        return QString(QLatin1String(""));
    const qsizetype rest = skip_ws(text, skip_word(text, skip_ws(text, 0)));
    if (rest >= text.size())
        return QString(QLatin1String(""));
    return text.mid(rest);
}

std::optional<QByteArray> base64_decode(const QString& text) {
    auto value_of = [](char16_t c) -> int {
        if (c >= u'A' && c <= u'Z')
            return c - u'A';
        if (c >= u'a' && c <= u'z')
            return c - u'a' + 26;
        if (c >= u'0' && c <= u'9')
            return c - u'0' + 52;
        if (c == u'+')
            return 62;
        if (c == u'/')
            return 63;
        if (c == u'=')
            return 64;
        return -1;
    };
    QByteArray sig;
    sig.reserve(text.size());
    for (QChar ch : text) {
        const int v = value_of(ch.unicode());
        if (v >= 0)
            sig.append(char(v));
    }
    if (sig.isEmpty() || sig.size() % 4 != 0)
        return QByteArray();
    QByteArray out;
    out.reserve(sig.size() / 4 * 3);
    for (qsizetype g = 0; g < sig.size(); g += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            v[k] = sig[g + k];
            if (v[k] == 64) {
                v[k] = 0;
                ++pad;
            }
        }
        const char b0 = char(((v[0] << 2) | (v[1] >> 4)) & 0xFF);
        const char b1 = char(((v[1] << 4) | (v[2] >> 2)) & 0xFF);
        const char b2 = char(((v[2] << 6) | v[3]) & 0xFF);
        if (pad == 0) {
            out.append(b0).append(b1).append(b2);
            continue;
        }
        if (pad >= 3)
            return std::nullopt;
        out.append(b0);
        if (pad == 1)
            out.append(b1);
        break;
    }
    return out;
}

namespace {
// `open` holds the canonical paths of the folders being searched, so a link back
// to one of them is not followed forever.
void find_files_into(const QString& folder, const QRegularExpression& re, QStringList& out,
                     QStringList& open) {
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    QDir d(dir);
    if (!d.exists())
        return;
    const QString canonical = d.canonicalPath();
    if (!canonical.isEmpty() && open.contains(canonical))
        return;
    open.append(canonical);
    const QFileInfoList entries =
        d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDir::Unsorted);
    for (const QFileInfo& fi : entries) {
        const QString name = fi.fileName();
        if (name.startsWith(QLatin1Char('.')))
            continue;
        if (fi.isDir())
            find_files_into(dir + name, re, out, open);
        else if (re.match(name).hasMatch())
            out.append(dir + name);
    }
    open.removeLast();
}
} // namespace

QStringList find_files(const QString& folder, const QString& pattern) {
    QString rx;
    for (QChar c : pattern) {
        if (c == QLatin1Char('*'))
            rx += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                                QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    QStringList open;
    find_files_into(folder, re, out, open);
    return out;
}

void set_meta_recursive(QObject* obj, const QString& name, const QVariant& value) {
    if (!obj)
        return;
    platform::set_meta(obj, name, value);
    for (QObject* child : obj->children())
        set_meta_recursive(child, name, value);
    // A canvas's content widget is held by a proxy item, not by a QObject child.
    if (auto* scene = qobject_cast<QGraphicsScene*>(obj)) {
        for (QGraphicsItem* item : scene->items())
            if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item))
                if (proxy->widget() && proxy->widget()->parent() != obj && !proxy->parentItem())
                    set_meta_recursive(proxy->widget(), name, value);
    }
}

QByteArray encode_uint16(int value) {
    QByteArray out(2, '\0');
    out[0] = char((value & 0xFF00) >> 8);
    out[1] = char(value & 0xFF);
    return out;
}

} // namespace rlib
