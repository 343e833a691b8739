#include "meta.h"

namespace platform {

void set_meta(QObject* obj, const QString& name, const QVariant& value) {
    if (!obj)
        return;
    // An invalid QVariant would delete the property; null values are kept as values.
    obj->setProperty(name.toUtf8().constData(), value.isValid() ? value : QVariant::fromValue(nullptr));
}

QVariant get_meta(const QObject* obj, const QString& name, const QVariant& fallback) {
    if (!obj)
        return fallback;
    const QByteArray key = name.toUtf8();
    if (!obj->dynamicPropertyNames().contains(key))
        return fallback;
    QVariant v = obj->property(key.constData());
    if (v.metaType() == QMetaType::fromType<std::nullptr_t>())
        return {};
    return v;
}

bool has_meta(const QObject* obj, const QString& name) {
    return obj && obj->dynamicPropertyNames().contains(name.toUtf8());
}

void remove_meta(QObject* obj, const QString& name) {
    if (obj)
        obj->setProperty(name.toUtf8().constData(), QVariant());
}

} // namespace platform
