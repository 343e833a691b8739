#include "gamepad_config.h"

#include <QVariantList>
#include <cmath>

namespace virtual_gamepads {

using namespace config_keys;

namespace {

QVariantMap default_pad(const QString& mode, int button) {
    return {{MODE, mode},
            {STICK, QVariantMap{{RADIUS, 32},
                                {THRESHOLD, 0},
                                {X_ACTION, QStringLiteral("axis_x")},
                                {Y_ACTION, QStringLiteral("axis_y")}}},
            {DPAD, QVariantMap{{RADIUS, 32}, {THRESHOLD, 10}}},
            {BUTTON, QVariantMap{{BUTTON_NUM, button}}}};
}

bool is_number(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(v.toDouble());
    default:
        return false;
    }
}

bool same_kind(const QVariant& value, const QVariant& fallback) {
    if (is_number(fallback))
        return is_number(value);
    return value.typeId() == fallback.typeId();
}

QVariantMap merge(const QVariantMap& parsed, const QVariantMap& defaults) {
    QVariantMap out = parsed;
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        const QVariant v = parsed.value(it.key());
        if (it.value().typeId() == QMetaType::QVariantMap)
            out[it.key()] = merge(v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap(),
                                  it.value().toMap());
        else if (!same_kind(v, it.value()))
            out[it.key()] = it.value();
    }
    return out;
}

} // namespace

QVariantMap get_default_config(int type) {
    QString mode = QStringLiteral("stick");
    int pads = 1;
    if (type == TYPE_DPAD)
        mode = QStringLiteral("dpad");
    else if (type == TYPE_SINGLE_BUTTON || type == TYPE_DUAL_BUTTON)
        mode = QStringLiteral("button");
    else if (type == TYPE_TRIGGER)
        mode = QStringLiteral("trigger");
    if (type == TYPE_DUAL_BUTTON)
        pads = 2;
    return {{BASIC, QVariantMap{{NUM_PADS, pads}}},
            {PADS, QVariantList{default_pad(mode, 1), default_pad(mode, 2)}}};
}

QVariantMap complete_config(const QVariantMap& parsed, const QVariantMap& defaults) {
    QVariantMap out = parsed;
    const QVariant basic = parsed.value(BASIC);
    out[BASIC] = merge(basic.typeId() == QMetaType::QVariantMap ? basic.toMap() : QVariantMap(),
                       defaults.value(BASIC).toMap());
    const QVariantList given = parsed.value(PADS).toList();
    const QVariantList fallback = defaults.value(PADS).toList();
    QVariantList pads;
    for (int i = 0; i < 2; ++i) {
        const QVariant p = i < given.size() ? given[i] : QVariant();
        pads.append(merge(p.typeId() == QMetaType::QVariantMap ? p.toMap() : QVariantMap(),
                          fallback.value(i).toMap()));
    }
    out[PADS] = pads;
    return out;
}

int num_pads(const QVariantMap& config) {
    return config.value(BASIC).toMap().value(NUM_PADS).toDouble() == 2 ? 2 : 1;
}

QVariantMap pad_config(const QVariantMap& config, int index) {
    return config.value(PADS).toList().value(index).toMap();
}

void set_pad_config(QVariantMap& config, int index, const QVariantMap& pad) {
    QVariantList pads = config.value(PADS).toList();
    while (pads.size() <= index)
        pads.append(QVariantMap());
    pads[index] = pad;
    config[PADS] = pads;
}

} // namespace virtual_gamepads

namespace virtual_gamepads {
void set_pad_value(QVariantMap& config, int pad, const QString& sub, const QString& key,
                   const QVariant& value) {
    QVariantMap p = pad_config(config, pad);
    if (sub.isEmpty()) {
        p[key] = value;
    } else {
        QVariantMap s = p.value(sub).toMap();
        s[key] = value;
        p[sub] = s;
    }
    set_pad_config(config, pad, p);
}
} // namespace virtual_gamepads
