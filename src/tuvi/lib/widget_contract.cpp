#include "widget_contract.h"

#include "platform/end.h"
#include "platform/meta.h"
#include "rlib/rlib.h"
#include "tuvi/tuvi.h"

#include <QPointer>
#include <QWidget>

namespace tuvi {

QString new_widget_display_name(const QVariantMap& factory, int number) {
    QString base = factory.value(factory_keys::DISPLAY_NAME).toString().simplified();
    if (base.isEmpty())
        base = factory.value(factory_keys::PRODUCT_NAME).toString().simplified();
    // A "/" would split the segment; the router turns ":" into "_" itself.
    base.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'));
    if (base.isEmpty())
        base = QStringLiteral("Widget");
    return base + QLatin1Char(' ') + QString::number(number);
}

QVariant object_value(QObject* obj) {
    return QVariant::fromValue(QPointer<QObject>(obj));
}

QObject* meta_object(const QObject* obj, const QString& name) {
    const QVariant v = platform::get_meta(obj, name);
    if (v.canConvert<QPointer<QObject>>() &&
        v.metaType() == QMetaType::fromType<QPointer<QObject>>())
        return v.value<QPointer<QObject>>().data();
    if (v.metaType() == QMetaType::fromType<QObject*>())
        return v.value<QObject*>();
    return nullptr;
}

WidgetHostApi* host_api_of(const QObject* obj) {
    return qobject_cast<WidgetHostApi*>(meta_object(obj, widget_meta::HOST_API));
}

QObject* widget_root_of(const QObject* obj) {
    return meta_object(obj, widget_meta::ROOT_NODE);
}

QString widget_ports_prefix(const QObject* obj, const QString& key) {
    if (!platform::has_meta(obj, key))
        return {};
    const QString prefix = platform::get_meta(obj, key).toString();
    return prefix.isNull() ? QStringLiteral("") : prefix;
}

void set_widget_meta(QObject* widget, const QString& name, const QVariant& value) {
    rlib::set_meta_recursive(widget, name, value);
}

namespace {
CoreGui* core_gui() {
    Tuvi* c = core();
    return c ? dynamic_cast<CoreGui*>(c->gui()) : nullptr;
}
} // namespace

QWidget* dangling_control(int index) {
    CoreGui* gui = core_gui();
    return gui ? gui->get_dangling_control(index) : nullptr;
}

bool dangling_data(int index, QVariant* data) {
    QWidget* control = dangling_control(index);
    if (!control || !platform::has_meta(control, widget_meta::DATA))
        return false;
    *data = platform::get_meta(control, widget_meta::DATA);
    return true;
}

void pick_up_control(QWidget* control, int index) {
    if (CoreGui* gui = core_gui())
        gui->pick_up_control(control, index);
    else
        platform::end(control);
}

} // namespace tuvi
