#pragma once
// A control widget on a fake host with a port prefix, and the values its
// ports put out.

#include "support/core_fixture.h"
#include "support/input_events.h"

#include "data_router/data_router.h"
#include "oru_widgets/controls/control_widget.h"
#include "tuvi/lib/widget_contract.h"

#include <QSet>
#include <QTest>
#include <memory>

namespace control_test {

class FakeHost : public tuvi::WidgetHostApi {
  public:
    bool enable_widget_frame_input(QObject* o) override {
        input.insert(o);
        return true;
    }
    bool disable_widget_frame_input(QObject* o) override {
        input.remove(o);
        return true;
    }
    QSet<QObject*> input;
};

// Owns the widget; records every value its output ports put, by port name.
template <class W> struct Control {
    explicit Control(const QString& prefix = QStringLiteral("w"), QSize size = {}) {
        widget = std::make_unique<W>();
        if (size.isValid())
            widget->resize(size);
        tuvi::set_widget_meta(widget.get(), tuvi::widget_meta::PREFIX, prefix);
        tuvi::set_widget_meta(widget.get(), tuvi::widget_meta::HOST_API, tuvi::object_value(&host));
        widget->ready();
        auto* r = data_router::router();
        for (auto* out : r->get_output_ports()) {
            const QString path = out->get_port_path();
            if (!path.startsWith(prefix + QLatin1Char('/')))
                continue;
            const QString name = path.mid(prefix.size() + 1);
            auto* sink =
                r->add_input_port(QStringLiteral("sink/") + prefix + QLatin1Char('/') + name);
            r->add_connection(out, sink);
            QObject::connect(sink, &data_router::InputPort::data_changed, sink,
                             [this, name](const QVariant&, const QVariant& v) { put[name] << v; });
        }
    }
    ~Control() {
        widget.reset();
        for (auto* sink : sinks)
            data_router::router()->remove_port(sink);
    }
    void feed(const platform::InputEvent& e) { widget->_widget_frame_input(e); }
    // Sends a value to the widget's input port of that name.
    void feedback(const QString& name, const QVariant& v) {
        auto* in = qobject_cast<data_router::InputPort*>(
            data_router::router()->get_input_port(prefix_of() + QLatin1Char('/') + name));
        QVERIFY(in);
        in->put_data(v);
    }
    QString prefix_of() const { return tuvi::widget_ports_prefix(widget.get()); }
    FakeHost host;
    std::unique_ptr<W> widget;
    QHash<QString, QVariantList> put;
    QList<data_router::InputPort*> sinks;
};

} // namespace control_test
