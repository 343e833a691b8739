#include "keys_layout.h"

#include "platform/paths.h"
#include "platform/saved_state.h"
#include "x11keysyms.h"

#include <QJsonArray>
#include <QSet>
#include <optional>

namespace orvel_vnc {

namespace {
constexpr qint64 MAX_FILE_SIZE = 256 * 1024;
constexpr int MAX_STEPS = 64;

// A keysym: a whole number up to 0x1fffffff, or such a number in "0x" hex.
std::optional<quint32> keysym_value(const QJsonValue& v) {
    double d = -1;
    if (v.isDouble()) {
        d = v.toDouble();
    } else if (v.isString()) {
        const QString t = v.toString().trimmed();
        bool ok = false;
        const qulonglong n = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                 ? t.mid(2).toULongLong(&ok, 16)
                                 : t.toULongLong(&ok, 10);
        if (ok)
            d = double(n);
    }
    if (!(d > 0 && d <= 0x1fffffff) || d != double(quint32(d)))
        return std::nullopt;
    return quint32(d);
}

KeyDef chord(const QString& label, std::initializer_list<quint32> keysyms) {
    KeyDef k;
    k.label = label;
    for (quint32 s : keysyms)
        k.steps.append({s, true});
    for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it)
        k.steps.append({*it, false});
    return k;
}

KeyDef modifier(const QString& label, quint32 keysym) {
    KeyDef k;
    k.label = label;
    k.modifier = keysym;
    return k;
}

// Steps that leave nothing down and release only what they pressed.
bool balanced(const QList<KeyStep>& steps) {
    QSet<quint32> down;
    for (const KeyStep& s : steps) {
        if (s.down)
            down.insert(s.keysym);
        else if (!down.remove(s.keysym))
            return false;
    }
    return down.isEmpty();
}
} // namespace

QList<KeyDef> KeysLayout::built_in() {
    using namespace x11keysyms;
    QList<KeyDef> keys{
        chord(QStringLiteral("Esc"), {XK_Escape}),
        chord(QStringLiteral("Tab"), {XK_Tab}),
        modifier(QStringLiteral("Ctrl"), XK_Control_L),
        modifier(QStringLiteral("Alt"), XK_Alt_L),
        modifier(QStringLiteral("Super"), XK_Super_L),
        modifier(QStringLiteral("Shift"), XK_Shift_L),
        chord(QStringLiteral("\u2190"), {XK_Left}),
        chord(QStringLiteral("\u2191"), {XK_Up}),
        chord(QStringLiteral("\u2193"), {XK_Down}),
        chord(QStringLiteral("\u2192"), {XK_Right}),
        chord(QStringLiteral("Home"), {XK_Home}),
        chord(QStringLiteral("End"), {XK_End}),
        chord(QStringLiteral("PgUp"), {XK_Page_Up}),
        chord(QStringLiteral("PgDn"), {XK_Page_Down}),
        chord(QStringLiteral("Del"), {XK_Delete}),
    };
    for (int n = 1; n <= 12; ++n)
        keys.append(chord(QStringLiteral("F%1").arg(n), {XK_F1 + quint32(n - 1)}));
    keys.append(chord(QStringLiteral("Ctrl+Alt+Del"), {XK_Control_L, XK_Alt_L, XK_Delete}));
    return keys;
}

QString KeysLayout::default_path() {
    return platform::user_data_dir() + QStringLiteral("etc/vnc_keys.json");
}

QList<KeyDef> KeysLayout::parse(const QJsonObject& document, QString* problem) {
    QList<KeyDef> keys;
    QStringList left_out;
    const QJsonArray list = document.value(QStringLiteral("keys")).toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject o = list[i].toObject();
        KeyDef k;
        k.label = o.value(QStringLiteral("label")).toString().left(24);
        bool ok = !k.label.isEmpty();
        if (o.contains(QStringLiteral("modifier"))) {
            const auto s = keysym_value(o.value(QStringLiteral("modifier")));
            ok = ok && s;
            k.modifier = s.value_or(0);
        } else if (o.contains(QStringLiteral("press"))) {
            const QJsonArray press = o.value(QStringLiteral("press")).toArray();
            ok = ok && !press.isEmpty() && press.size() <= MAX_STEPS / 2;
            QList<quint32> syms;
            for (const QJsonValue& v : press) {
                const auto s = keysym_value(v);
                ok = ok && s && !syms.contains(*s);
                syms.append(s.value_or(0));
            }
            for (quint32 s : syms)
                k.steps.append({s, true});
            for (auto it = syms.rbegin(); it != syms.rend(); ++it)
                k.steps.append({*it, false});
        } else {
            const QJsonArray steps = o.value(QStringLiteral("steps")).toArray();
            ok = ok && !steps.isEmpty() && steps.size() <= MAX_STEPS;
            for (const QJsonValue& v : steps) {
                const QJsonObject step = v.toObject();
                const bool down = step.contains(QStringLiteral("down"));
                const auto s =
                    keysym_value(step.value(down ? QStringLiteral("down") : QStringLiteral("up")));
                ok = ok && s;
                k.steps.append({s.value_or(0), down});
            }
            ok = ok && balanced(k.steps);
        }
        if (ok)
            keys.append(k);
        else
            left_out << QString::number(i + 1);
    }
    if (problem && !left_out.isEmpty())
        *problem = QStringLiteral("keys left out of the keys bar (not a key, or a macro that "
                                  "leaves a key down): number ") +
                   left_out.join(QStringLiteral(", "));
    return keys;
}

QList<KeyDef> KeysLayout::load(const QString& path, QString* problem) {
    platform::SavedState::Options o;
    o.max_size = MAX_FILE_SIZE;
    o.aside = platform::SavedState::Aside::Copy;
    const platform::SavedState state(path, o);
    const platform::SavedState::Result r = state.load();
    if (r.status == platform::SavedState::Status::Missing)
        return built_in();
    if (!r.loaded()) {
        if (problem)
            *problem = QStringLiteral("Broken keys bar layout ") + r.describe(path);
        return built_in();
    }
    const QList<KeyDef> keys = parse(r.object, problem);
    if (keys.isEmpty()) {
        if (problem && problem->isEmpty())
            *problem = path + QStringLiteral(": no keys; the built-in keys bar is used");
        return built_in();
    }
    return keys;
}

} // namespace orvel_vnc
