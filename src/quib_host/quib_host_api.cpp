#include "quib_host_api.h"

#include "connection.h"
#include "quib_host_module.h"
#include "tuvi/lib/input_dispatch.h"
#include "tuvi/tuvi.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJSValueIterator>
#include <QRectF>

namespace quib_host {

namespace {
// A value from the script engine as a plain value: script objects and arrays
// may arrive wrapped as QJSValue.
QVariant plain(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        return v.value<QJSValue>().toVariant();
    return v;
}

QByteArray bytes_of(const QVariant& value) {
    const QVariant v = plain(value);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

std::optional<QRectF> rect_of(const QVariant& value) {
    const QVariant v = plain(value);
    if (v.typeId() == QMetaType::QRectF || v.typeId() == QMetaType::QRect)
        return v.toRectF();
    if (v.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = v.toMap();
        return QRectF(m.value(QStringLiteral("x")).toDouble(),
                      m.value(QStringLiteral("y")).toDouble(),
                      m.value(QStringLiteral("width")).toDouble(),
                      m.value(QStringLiteral("height")).toDouble());
    }
    const QVariantList l = v.toList();
    if (l.size() == 4)
        return QRectF(l[0].toDouble(), l[1].toDouble(), l[2].toDouble(), l[3].toDouble());
    return std::nullopt;
}
} // namespace

QuibHostApi::QuibHostApi(QuibHostModule* host) : QObject(host), mHost(host) {
    setObjectName(QStringLiteral("quib_host_api"));
    if (!host)
        return;
    connect(host, &QuibHostModule::quib_displayed, this, &QuibHostApi::quib_displayed);
    connect(host, &QuibHostModule::quib_concealed, this, &QuibHostApi::quib_concealed);
    connect(host, &QuibHostModule::new_log_entry3, this, &QuibHostApi::new_log_entry3);
    connect(host, &QuibHostModule::var_changed1, this, &QuibHostApi::var_changed1);
    connect(host, &QuibHostModule::var_changed2, this, &QuibHostApi::var_changed2);
    connect(host, &QuibHostModule::var_changed3, this, &QuibHostApi::var_changed3);
}

QVariant QuibHostApi::load_quib(const QVariant& bytes) {
    if (!mHost)
        return {};
    const QString error = mHost->load_quib(bytes_of(bytes));
    return error.isEmpty() ? QVariant() : QVariant(error);
}

// No host operation takes more than three arguments; the others are accepted and unused.
QVariant QuibHostApi::call(const QString& operation, const QVariant& a0, const QVariant& a1,
                           const QVariant& a2, const QVariant&, const QVariant&, const QVariant&,
                           const QVariant&, const QVariant&, const QVariant&, const QVariant&) {
    if (!mHost)
        return {};
    QuibHostModule* h = mHost;
    const QString& op = operation;
    if (op == u"load_quib")
        return load_quib(a0);
    if (op == u"add_log_entry")
        return h->add_log_entry(a0.value<QObject*>(), a1.toString(), plain(a2));
    if (op == u"set_variable")
        return h->set_variable(a0.toString(), plain(a1));
    if (op == u"get_variable")
        return h->get_variable(a0.toString());
    if (op == u"get_variables")
        return h->get_variables();
    if (op == u"send")
        return send(a0, a1.toString(), a2.value<QObject*>());
    if (op == u"show_region")
        return show_region(a0, a1.toBool());
    if (op == u"set_icon")
        return set_icon(a0);
    if (op == u"remove_widget_factory")
        return h->remove_widget_factory(a0.toString());
    if (op == u"parse_cmdline") {
        const auto parsed = h->parse_cmdline(a0.toString());
        return parsed ? QVariant(parsed->to_variant()) : QVariant();
    }
    if (op == u"get_path_from_node")
        return h->get_path_from_node(a0.value<QObject*>());
    if (op == u"get_node_from_path")
        return QVariant::fromValue(get_node_from_path(a0.toString()));
    if (op == u"get_tmp_dir")
        return h->get_tmp_dir();
    if (op == u"get_connections") {
        QVariantList out;
        for (QObject* c : h->get_connections())
            out << QVariant::fromValue(c);
        return out;
    }
    if (op == u"update_quib_download_progress") {
        h->update_quib_download_progress(a0.toDouble());
        return {};
    }
    if (op == u"go_back")
        return h->go_back();
    if (op == u"kill" || op == u"exit") {
        h->kill();
        return {};
    }
    if (op == u"remove_quib")
        return h->remove_quib(a0.toString());
    if (op == u"connect_to_interface") {
        h->connect_to_interface(a0.toString(), a1.toInt());
        return {};
    }
    return QStringLiteral("unknown operation: ") + operation;
}

void QuibHostApi::enable_canvas_input(QObject* object) {
    if (auto* c = tuvi::core())
        c->enable_canvas_input(object);
}

void QuibHostApi::disable_canvas_input(QObject* object) {
    if (auto* c = tuvi::core())
        c->disable_canvas_input(object);
}

QObject* QuibHostApi::get_node_from_path(const QString& path) {
    if (!mHost)
        return nullptr;
    // The script gets the quib's own objects only: the host's objects have
    // operations (deleteLater) that a quib must not reach.
    QObject* found = mHost->get_node_from_path(path);
    QWidget* root = mHost->quib_root();
    for (QObject* o = found; o && root; o = tuvi::logical_parent(o))
        if (o == root)
            return found;
    return nullptr;
}

QVariant QuibHostApi::get_path_from_node(QObject* object) {
    return mHost ? mHost->get_path_from_node(object) : QVariant();
}

QString QuibHostApi::get_var(const QString& name) {
    return mHost ? mHost->get_variable(name) : QString();
}

QStringList QuibHostApi::get_var_list() {
    return mHost ? mHost->get_variables() : QStringList();
}

QVariant QuibHostApi::log_debug(QObject* source, const QVariant& content) {
    return mHost ? mHost->add_log_entry(source, QStringLiteral("debug"), plain(content))
                 : QVariant();
}

QVariant QuibHostApi::log_notice(QObject* source, const QVariant& content) {
    return mHost ? mHost->add_log_entry(source, QStringLiteral("notice"), plain(content))
                 : QVariant();
}

QVariant QuibHostApi::log_error(QObject* source, const QVariant& content) {
    return mHost ? mHost->add_log_entry(source, QStringLiteral("error"), plain(content))
                 : QVariant();
}

QString QuibHostApi::send(const QVariant& bytes, const QString& address, QObject* sender) {
    return mHost ? mHost->send(bytes_of(bytes), address, sender) : QString();
}

QString QuibHostApi::set_icon(const QVariant& image) {
    if (!mHost)
        return {};
    const QVariant v = plain(image);
    if (v.typeId() == QMetaType::QImage)
        return mHost->set_icon(v.value<QImage>());
    // A file of the package: resolved, and only inside the unpack directory.
    const QString root = QFileInfo(mHost->unpack_dir()).canonicalFilePath();
    const QString file = QFileInfo(mHost->unpack_dir() + u'/' + v.toString()).canonicalFilePath();
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + u'/'))
        return QStringLiteral("set_icon(): no such image: ") + v.toString();
    const QImage loaded(file);
    if (loaded.isNull())
        return QStringLiteral("set_icon(): no such image: ") + v.toString();
    return mHost->set_icon(loaded);
}

QVariant QuibHostApi::set_var(const QString& name, const QVariant& value) {
    return mHost ? mHost->set_variable(name, plain(value)) : QVariant();
}

QString QuibHostApi::show_region(const QVariant& rectangle, bool fullscreen) {
    if (!mHost)
        return {};
    const auto rect = rect_of(rectangle);
    if (!rect)
        return QStringLiteral("show_region(): invalid rectangle");
    return mHost->show_region(*rect, fullscreen);
}

void QuibHostApi::update_quib_download_progress(double fraction) {
    if (mHost)
        mHost->update_quib_download_progress(fraction);
}

bool QuibHostApi::add_widget_factory(const QString& product_id, const QString& product_name,
                                     const QJSValue& object, const QString& method) {
    return mHost && mHost->add_widget_factory(product_id, product_name, object, method);
}

bool QuibHostApi::remove_widget_factory(const QString& product_id) {
    return !mHost || mHost->remove_widget_factory(product_id);
}

QString QuibHostApi::add_zolm_extension(const QString& command, const QJSValue& object,
                                        const QString& method) {
    if (mZolmExtensions.contains(command))
        return QStringLiteral("ZOLM extension ") + command + QStringLiteral(" already exists");
    mZolmExtensions.insert(command, FunctionRef{object, method});
    mExtensionOrder.append(command);
    return {};
}

bool QuibHostApi::has_zolm_extension(const QString& command) const {
    return mZolmExtensions.contains(command);
}

QString QuibHostApi::remove_zolm_extension(const QString& command) {
    if (!mZolmExtensions.remove(command))
        return QStringLiteral("ZOLM extension ") + command + QStringLiteral(" does not exist");
    mExtensionOrder.removeOne(command);
    return {};
}

QString QuibHostApi::call_zolm_extension(const QString& command, const QVariant& cmdline,
                                         QObject* source) {
    const auto it = mZolmExtensions.constFind(command);
    if (it == mZolmExtensions.constEnd())
        return QStringLiteral("ZOLM extension ") + command + QStringLiteral(" does not exist");
    QuibInstance* quib = mHost ? mHost->quib() : nullptr;
    if (!quib)
        return QStringLiteral("ZOLM extension ") + command + QStringLiteral(" does not exist");
    // A copy: the extension may remove itself while it runs.
    const FunctionRef ref = *it;
    const QJSValue result =
        quib->call_method(ref.object, ref.method, {quib->to_script(cmdline), quib->wrap(source)});
    if (result.isUndefined() || result.isNull())
        return {};
    return result.toString();
}

QStringList QuibHostApi::get_zolm_extensions() const {
    return mExtensionOrder;
}

QObject* QuibHostApi::add_quib(const QString& file, const QString& name) {
    QuibInstance* quib = mHost ? mHost->quib() : nullptr;
    return quib ? quib->instance_form(file, name) : nullptr;
}

QObject* QuibHostApi::get_module(const QString&) {
    return nullptr;
}

} // namespace quib_host
