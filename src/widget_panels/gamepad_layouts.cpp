#include "gamepad_layouts.h"

#include "platform/paths.h"
#include "platform/resource_tree.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace widget_panels {

namespace {
constexpr qint64 MAX_LAYOUT_SIZE = 256 * 1024;
constexpr int MAX_LAYOUT_EDGE = 4096;
constexpr int MAX_WIDGETS = 64;
const QString RESOURCE_DIR = QStringLiteral("widget_panels/gamepad_layouts");

LayoutResult refused(const QString& path, const QString& reason) {
    return {std::nullopt, path + QStringLiteral(": ") + reason};
}

bool whole_number(const QJsonValue& v, int lo, int hi, int* out) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (d != double(qint64(d)) || d < lo || d > hi)
        return false;
    *out = int(d);
    return true;
}

std::optional<QStringList> port_names(const QJsonValue& v) {
    QStringList names;
    if (v.isString())
        names << v.toString();
    else if (v.isArray())
        for (const QJsonValue& n : v.toArray()) {
            if (!n.isString())
                return std::nullopt;
            names << n.toString();
        }
    names.removeAll(QString());
    if (names.isEmpty())
        return std::nullopt;
    return names;
}

void read_dir(const QString& dir, QMap<QString, GamepadLayout>* by_name, QStringList* errors) {
    const QStringList files =
        QDir(dir).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString path = dir + QLatin1Char('/') + file;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            errors->append(path + QStringLiteral(": ") + f.errorString());
            continue;
        }
        if (f.size() > MAX_LAYOUT_SIZE) {
            errors->append(path + QStringLiteral(": larger than 256 KiB"));
            continue;
        }
        LayoutResult r = parse_layout(f.readAll(), path);
        if (r.layout)
            by_name->insert(r.layout->name, *r.layout);
        else
            errors->append(r.error);
    }
}
} // namespace

QString layout_factory_name(const QString& type) {
    static const QMap<QString, QString> names{
        {QStringLiteral("stick"), QStringLiteral("Gamepad Widget (Stick)")},
        {QStringLiteral("dpad"), QStringLiteral("Gamepad Widget (DPad)")},
        {QStringLiteral("button"), QStringLiteral("Gamepad Widget (1 Button)")},
        {QStringLiteral("buttons2"), QStringLiteral("Gamepad Widget (2 Buttons)")},
        {QStringLiteral("trigger"), QStringLiteral("Gamepad Widget (Trigger)")}};
    return names.value(type);
}

LayoutResult parse_layout(const QByteArray& text, const QString& path) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError)
        return refused(path, err.errorString() + QStringLiteral(" at offset ") +
                                 QString::number(err.offset));
    const QJsonObject top = doc.object();
    if (!doc.isObject() || top.value(QStringLiteral("version")) != QJsonValue(0))
        return refused(path, QStringLiteral("not a layout of version 0"));
    GamepadLayout layout;
    layout.path = path;
    layout.name = top.value(QStringLiteral("name")).toString().trimmed();
    if (layout.name.isEmpty())
        return refused(path, QStringLiteral("no name"));
    const QJsonArray size = top.value(QStringLiteral("size")).toArray();
    int w = 0, h = 0;
    if (size.size() != 2 || !whole_number(size[0], 1, MAX_LAYOUT_EDGE, &w) ||
        !whole_number(size[1], 1, MAX_LAYOUT_EDGE, &h))
        return refused(path, QStringLiteral("\"size\" is not [width, height] in pixels"));
    layout.size = QSize(w, h);
    const QJsonArray widgets = top.value(QStringLiteral("widgets")).toArray();
    if (widgets.isEmpty() || widgets.size() > MAX_WIDGETS)
        return refused(path, QStringLiteral("\"widgets\" holds no widget or more than 64"));
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const QString where = QStringLiteral("widget %1: ").arg(i + 1);
        const QJsonObject o = widgets[i].toObject();
        LayoutWidget lw;
        lw.type = o.value(QStringLiteral("type")).toString();
        if (layout_factory_name(lw.type).isNull())
            return refused(path,
                           where + QStringLiteral("unknown type \"") + lw.type + QLatin1Char('"'));
        const QJsonArray r = o.value(QStringLiteral("rect")).toArray();
        int x = 0, y = 0, rw = 0, rh = 0;
        if (r.size() != 4 || !whole_number(r[0], 0, w - 1, &x) ||
            !whole_number(r[1], 0, h - 1, &y) || !whole_number(r[2], 1, w - x, &rw) ||
            !whole_number(r[3], 1, h - y, &rh))
            return refused(path, where + QStringLiteral("\"rect\" is not [x, y, width, height] "
                                                        "inside the layout's size"));
        lw.rect = QRect(x, y, rw, rh);
        const QJsonValue config = o.value(QStringLiteral("config"));
        if (!config.isUndefined() && !config.isObject())
            return refused(path, where + QStringLiteral("\"config\" is not an object"));
        lw.config = config.toObject().toVariantMap();
        const QJsonObject connect = o.value(QStringLiteral("connect")).toObject();
        for (auto it = connect.begin(); it != connect.end(); ++it) {
            const auto names = port_names(it.value());
            if (!names || it.key().isEmpty())
                return refused(path, where + QStringLiteral("connection \"") + it.key() +
                                         QStringLiteral("\" names no controller port"));
            lw.connect.append({it.key(), *names});
        }
        layout.widgets.append(lw);
    }
    return {layout, {}};
}

QList<GamepadLayout> load_gamepad_layouts(QStringList* errors) {
    QMap<QString, GamepadLayout> by_name;
    QStringList ignored;
    QStringList* errs = errors ? errors : &ignored;
    read_dir(platform::ResourceTree::absolute(RESOURCE_DIR), &by_name, errs);
    read_dir(platform::user_data_dir() + USER_LAYOUTS_DIR, &by_name, errs);
    QList<GamepadLayout> out = by_name.values();
    std::stable_sort(out.begin(), out.end(), [](const GamepadLayout& a, const GamepadLayout& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

QList<ChosenInput> choose_inputs(const GamepadLayout& layout, const QStringList& available) {
    QList<ChosenInput> out;
    QSet<QString> taken;
    for (int i = 0; i < int(layout.widgets.size()); ++i)
        for (const auto& [output, names] : layout.widgets[i].connect) {
            QString pick;
            for (const QString& n : names)
                if (available.contains(n) && !taken.contains(n)) {
                    pick = n;
                    break;
                }
            if (pick.isNull())
                for (const QString& n : names)
                    if (!taken.contains(n)) {
                        pick = n;
                        break;
                    }
            if (pick.isNull())
                continue;
            taken.insert(pick);
            out.append({i, output, pick});
        }
    return out;
}

} // namespace widget_panels
