#include "host_info_service.h"
#include "widgets_service.h"

#include "platform/icons.h"
#include "platform/resource_tree.h"
#include "platform/saved_state.h"
#include "platform/scene_registry.h"
#include "tuvi/tuvi.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>

namespace tuvi::services {

namespace {
const QString ICON_FOLDER = QStringLiteral("tuvi/services/host_info_service/");
const QString UNKNOWN_ICON = QStringLiteral("icons/unknown.svg");
// Far beyond any real table.
constexpr qint64 MAX_TABLE_SIZE = 1024 * 1024;

bool is_ipv4_text(const QString& text) {
    QHostAddress a;
    return a.setAddress(text) && a.protocol() == QAbstractSocket::IPv4Protocol && a.toString() == text;
}

} // namespace

HostInfoService::HostInfoService() {
    setObjectName(QStringLiteral("host_info_service"));
    bool ok = false;
    const QByteArray table = platform::ResourceTree::read(TABLE, &ok);
    QString problem;
    if (!ok)
        qCWarning(tuvi::lc_services) << "no host table at" << TABLE;
    else if (!load_table(table, &problem))
        qCWarning(tuvi::lc_services).noquote()
            << "host table" << platform::ResourceTree::absolute(TABLE) << "not loaded:" << problem;
}

bool HostInfoService::load_table(const QByteArray& json, QString* problem) {
    // A resource, read-only: checked as saved state is, never kept aside.
    platform::SavedState::Options o;
    o.max_size = MAX_TABLE_SIZE;
    const platform::SavedState::Result r = platform::SavedState::parse(json, o);
    if (!r.loaded()) {
        if (problem)
            *problem = r.error;
        return false;
    }
    mRows.clear();
    const QJsonArray hosts = r.object.value(QLatin1String("hosts")).toArray();
    for (const QJsonValue& v : hosts) {
        const QJsonObject o = v.toObject();
        const QString address = o.value(QLatin1String("address")).toString();
        const QString name = o.value(QLatin1String("name")).toString();
        const QString icon = o.value(QLatin1String("icon")).toString();
        const QJsonArray rgb = o.value(QLatin1String("color")).toArray();
        if (!is_ipv4_text(address) || name.isEmpty() || icon.isEmpty() || rgb.size() != 3 ||
            !rgb[0].isDouble() || !rgb[1].isDouble() || !rgb[2].isDouble())
            continue;
        auto unit = [](double x) { return std::clamp(x, 0.0, 1.0); };
        mRows.insert(address, {name, icon,
                               QColor::fromRgbF(float(unit(rgb[0].toDouble())), float(unit(rgb[1].toDouble())),
                                                float(unit(rgb[2].toDouble())))});
    }
    return true;
}

QString HostInfoService::get_host_name(const QString& address) const {
    const auto it = mRows.constFind(address);
    return it == mRows.constEnd() ? address : it->name;
}

QImage HostInfoService::get_host_icon(const QString& address, int size) const {
    const auto it = mRows.constFind(address);
    return platform::load_icon(ICON_FOLDER + (it == mRows.constEnd() ? UNKNOWN_ICON : it->icon), size);
}

QColor HostInfoService::get_host_color(const QString& address) const {
    const auto it = mRows.constFind(address);
    return it == mRows.constEnd() ? QColor::fromRgbF(1, 1, 1) : it->color;
}

void register_scenes() {
    platform::register_scene<HostInfoService>(tuvi::scenes::HOST_INFO_SERVICE);
    platform::register_scene<WidgetsService>(tuvi::scenes::WIDGETS_SERVICE);
}

} // namespace tuvi::services
