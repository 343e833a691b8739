#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace platform {

// Metadata: named values on any object, kept as dynamic properties.
void set_meta(QObject* obj, const QString& name, const QVariant& value);
QVariant get_meta(const QObject* obj, const QString& name, const QVariant& fallback = {});
bool has_meta(const QObject* obj, const QString& name);
void remove_meta(QObject* obj, const QString& name);

} // namespace platform
