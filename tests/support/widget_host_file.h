#pragma once
// The saved file of a widget host (a panel or a grid): its container entries.

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace tuvi_test {

// A file's bytes, or "<missing>".
inline QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline QJsonObject entry(int x, int y, int w, int h, const QString& name, const QString& id, int o,
                         const QJsonValue& config) {
    return {{QStringLiteral("x"), x},
            {QStringLiteral("y"), y},
            {QStringLiteral("width"), w},
            {QStringLiteral("height"), h},
            {QStringLiteral("widget_name"), name},
            {QStringLiteral("widget_product_id"), id},
            {QStringLiteral("widget_orientation"), o},
            {QStringLiteral("widget_config_string"), config}};
}

inline QByteArray panel_file(const QJsonArray& entries, int version = 0) {
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version},
                                     {QStringLiteral("widget_containers"), entries}})
        .toJson(QJsonDocument::Compact);
}

} // namespace tuvi_test
