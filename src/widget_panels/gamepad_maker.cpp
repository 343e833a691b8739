#include "gamepad_maker.h"

#include "data_router/data_router.h"
#include "io_ports_connector/connection_item.h"
#include "io_ports_connector/io_ports_connector_gui.h"
#include "io_ports_connector/io_ports_connector_module.h"
#include "tuvi/lib/widget_container_base.h"
#include "tuvi/lib/widget_contract.h"
#include "tuvi/lib/widget_panel.h"
#include "tuvi/services/widgets_service.h"
#include "tuvi/tuvi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>

namespace widget_panels {

namespace {
int factory_task(const QString& product_name) {
    auto* service = tuvi::services::widgets_service();
    tuvi::Tuvi* c = tuvi::core();
    if (!service || !c)
        return -1;
    for (int id : service->get_widget_factory_tasks())
        if (c->get_task_properties(id).toMap().value(tuvi::factory_keys::PRODUCT_NAME) ==
            product_name)
            return id;
    return -1;
}
} // namespace

QList<VjoyTarget> vjoy_targets() {
    auto* r = data_router::router();
    if (!r)
        return {};
    static const QRegularExpression path(
        QStringLiteral("^(([^/]+)/vjoy_server/vjoy([0-9]+))/([a-z_0-9]+)$"));
    struct Key {
        QString host;
        int id;
        bool operator<(const Key& o) const { return std::tie(host, id) < std::tie(o.host, o.id); }
    };
    QMap<Key, VjoyTarget> found;
    QSet<QString> hosts;
    for (auto* port : r->get_input_ports()) {
        const auto m = path.match(port->get_port_path());
        if (!m.hasMatch())
            continue;
        VjoyTarget& t = found[{m.captured(2), m.captured(3).toInt()}];
        t.prefix = m.captured(1);
        t.label = QStringLiteral("vJoy ") + m.captured(3);
        t.ports << m.captured(4);
        hosts.insert(m.captured(2));
    }
    QList<VjoyTarget> out;
    for (auto it = found.begin(); it != found.end(); ++it) {
        if (hosts.size() > 1)
            it->label += QStringLiteral(" (") + it.key().host + QLatin1Char(')');
        out << *it;
    }
    return out;
}

MadeGamepad fill_gamepad_panel(tuvi::WidgetPanel* panel, const GamepadLayout& layout,
                               const VjoyTarget* target) {
    MadeGamepad made;
    panel->set_design_size(layout.size);
    QList<QObject*> widgets;
    for (const LayoutWidget& lw : layout.widgets) {
        const int factory = factory_task(layout_factory_name(lw.type));
        tuvi::ContainerBase* c =
            factory > 0 ? panel->add_factory_widget(factory, QPointF(lw.rect.topLeft())) : nullptr;
        if (!c) {
            made.error = QStringLiteral("No widget of type ") + lw.type;
            widgets << nullptr;
            continue;
        }
        c->set_rect(lw.rect);
        if (!lw.config.isEmpty())
            if (auto* config = dynamic_cast<tuvi::WidgetConfig*>(c->get_widget()))
                config->load_widget_config_string(
                    QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(lw.config))
                                          .toJson(QJsonDocument::Compact)));
        widgets << c->get_widget();
        ++made.widgets;
    }
    if (!target)
        return made;
    for (const ChosenInput& ci : choose_inputs(layout, target->ports)) {
        QObject* w = widgets.value(ci.widget);
        if (!w)
            continue;
        QString prefix = tuvi::widget_ports_prefix(w);
        if (!prefix.endsWith(QLatin1Char('/')))
            prefix += QLatin1Char('/');
        made.connections.append({prefix + ci.output, target->prefix + QLatin1Char('/') + ci.input});
    }
    return made;
}

void keep_connections(const QList<PortPair>& connections) {
    io_ports_connector::IoPortsConnectorGui* gui = nullptr;
    if (tuvi::Tuvi* c = tuvi::core())
        for (QObject* m : c->get_modules())
            if (auto* connector = qobject_cast<io_ports_connector::IoPortsConnectorModule*>(m))
                gui = connector->gui();
    for (const auto& [out, in] : connections) {
        if (gui) {
            if (auto* item = gui->add_item(out, in))
                item->activate_connection();
        } else if (auto* r = data_router::router()) {
            r->add_connection(QVariant(out), QVariant(in));
        }
    }
    if (gui && !connections.isEmpty())
        gui->save();
}

} // namespace widget_panels
