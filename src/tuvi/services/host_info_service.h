#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

namespace tuvi::services {

// Friendly names, icons and colours of known hosts, from a table in the resource
// tree ("tuvi/services/host_info_service/hosts.json"). An unknown address is
// named by itself, with a question-mark icon and white.
class HostInfoService : public QObject {
    Q_OBJECT
public:
    static inline const QString TABLE = QStringLiteral("tuvi/services/host_info_service/hosts.json");

    // Reads the table of the current resource tree.
    HostInfoService();

    QString get_host_name(const QString& address) const;
    QImage get_host_icon(const QString& address, int size = 32) const;
    QColor get_host_color(const QString& address) const;

    // Replaces the table with the rows of a JSON text; rows with a malformed
    // address, name, icon or colour are left out. False (with `problem` set)
    // when the text is not a table of version 0, or larger than 1 MiB.
    bool load_table(const QByteArray& json, QString* problem = nullptr);
    int row_count() const { return int(mRows.size()); }

private:
    struct Row {
        QString name;
        QString icon;
        QColor color;
    };
    QHash<QString, Row> mRows;
};

// Registers the host info service scene.
void register_scenes();

} // namespace tuvi::services
